// What one source file is converted and reported with.
#ifndef PRG2ZARVO_BATCH_CONFIG_FILE_SETTINGS_H_
#define PRG2ZARVO_BATCH_CONFIG_FILE_SETTINGS_H_

#include <optional>
#include <string_view>

#include "batch/config/rule_selection.h"
#include "batch/core/code_page.h"
#include "batch/core/three_way_merge.h"
#include "state/output_settings.h"

namespace prg2zarvo {

// The value of tab-indent: true for "translate", false for "keep"; unset for
// any other text.
inline std::optional<bool> ParseTabIndent(std::string_view text) {
  if (text == "translate") return true;
  if (text == "keep") return false;
  return std::nullopt;
}

// The value of conflict-style: "merge" or "diff3"; unset for any other text.
inline std::optional<ConflictStyle> ParseConflictStyle(std::string_view text) {
  if (text == "merge") return ConflictStyle::kMerge;
  if (text == "diff3") return ConflictStyle::kDiff3;
  return std::nullopt;
}

struct FileSettings {
  // The diagnostics reported, on standard error, in the reports and on the
  // review site alike; the output never depends on them.
  RuleSelection selection;
  // Write shortened command keywords (SELE 2) in full before translating.
  bool expand_abbreviations = false;
  // Read the file by the DOS line rules even when it holds no carriage return.
  bool dos_line_ends = false;
  // Take leading tabs and blanks for the indent (tab-indent = "translate");
  // otherwise a statement behind a tab passes through and is reported.
  bool translate_tab_indent = false;
  // How a merge that meets a conflict marks it in the output.
  ConflictStyle conflict_style = ConflictStyle::kMerge;
  // The code page its program text is shown in; null when none was set, so
  // that it is UTF-8 if the file is, else the default (see HoldsUtf8).
  const CodePage* code_page = nullptr;
};

// The settings of `settings` that change the bytes of the output.
inline OutputSettings OutputSettingsOf(const FileSettings& settings) {
  OutputSettings made_with;
  made_with.expand_abbreviations = settings.expand_abbreviations;
  made_with.dos_line_ends = settings.dos_line_ends;
  made_with.translate_tab_indent = settings.translate_tab_indent;
  return made_with;
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_FILE_SETTINGS_H_
