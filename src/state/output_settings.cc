/*
 * Turns settings into a comma-separated list of names and back, both driven by
 * kOutputSettingNames, so an entry added there is written and read without a change here.
 */
#include "state/output_settings.h"

namespace prg2zarvo {

std::string SerializeOutputSettings(const OutputSettings& settings) {
  std::string text;
  for (const OutputSettingName& setting : kOutputSettingNames) {
    if (!(settings.*setting.member)) continue;
    if (!text.empty()) text += ',';
    text += setting.name;
  }
  return text;
}

bool ParseOutputSettings(std::string_view text, OutputSettings* settings) {
  *settings = OutputSettings();
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    bool known = false;
    for (const OutputSettingName& setting : kOutputSettingNames) {
      // A setting already on does not match again, so a name given twice makes the text invalid.
      if (name != setting.name || settings->*setting.member) continue;
      settings->*setting.member = true;
      known = true;
    }
    if (!known) return false;
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
    // A comma must have a name behind it: "dos-line-ends," is refused, while an empty text gives
    // the defaults.
    if (text.empty()) return false;
  }
  return true;
}

}  // namespace prg2zarvo
