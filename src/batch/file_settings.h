// What one source file is converted and reported with.
#ifndef PRG2ZARVO_BATCH_FILE_SETTINGS_H_
#define PRG2ZARVO_BATCH_FILE_SETTINGS_H_

#include "batch/code_page.h"
#include "batch/rule_selection.h"

namespace prg2zarvo {

struct FileSettings {
  // The diagnostics reported, on standard error, in the reports and on the
  // review site alike; the output never depends on them.
  RuleSelection selection;
  // Write shortened command keywords (SELE 2) in full before translating.
  bool expand_abbreviations = false;
  // Read the file by the DOS line rules even when it holds no carriage return.
  bool dos_line_ends = false;
  // The code page its program text is shown in; null when none was set, so
  // that it is UTF-8 if the file is, else the default (see HoldsUtf8).
  const CodePage* code_page = nullptr;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_FILE_SETTINGS_H_
