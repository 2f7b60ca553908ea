// The settings that change the bytes of an output, as the state records
// them beside each output's hash: a later run made with other settings
// would rewrite outputs a person may have finished, and must say so first.
#ifndef PRG2ZARVO_STATE_OUTPUT_SETTINGS_H_
#define PRG2ZARVO_STATE_OUTPUT_SETTINGS_H_

#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo {

// Each is false by default, as a run without the setting converts.
struct OutputSettings {
  bool expand_abbreviations = false;
  bool dos_line_ends = false;
  bool translate_tab_indent = false;

  bool IsDefault() const { return *this == OutputSettings(); }

  friend bool operator==(const OutputSettings& a, const OutputSettings& b) {
    return a.expand_abbreviations == b.expand_abbreviations && a.dos_line_ends == b.dos_line_ends &&
           a.translate_tab_indent == b.translate_tab_indent;
  }
  friend bool operator!=(const OutputSettings& a, const OutputSettings& b) { return !(a == b); }
};

// One setting: its name in the configuration file, how its value reads
// there when it is on and off, and where it is kept.
struct OutputSettingName {
  std::string_view name;
  std::string_view on;
  std::string_view off;
  bool OutputSettings::*member;
};

// Every setting that changes an output's bytes, in a fixed order.
inline constexpr OutputSettingName kOutputSettingNames[] = {
    {"expand-abbreviations", "true", "false", &OutputSettings::expand_abbreviations},
    {"dos-line-ends", "true", "false", &OutputSettings::dos_line_ends},
    {"tab-indent", "\"translate\"", "\"keep\"", &OutputSettings::translate_tab_indent},
};

// The settings that are on, as a manifest writes them: their names joined
// by commas, "" for the defaults.
std::string SerializeOutputSettings(const OutputSettings& settings);
// Reads what SerializeOutputSettings wrote; false for any other text.
bool ParseOutputSettings(std::string_view text, OutputSettings* settings);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATE_OUTPUT_SETTINGS_H_
