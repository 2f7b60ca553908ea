#include "batch/state/settings_check.h"

#include <iterator>
#include <map>
#include <utility>

#include "batch/core/summary.h"
#include "state/manifest.h"
#include "state/output_settings.h"

namespace prg2zarvo {

namespace {

const FileSettings kDefaultSettings;

std::string Value(const OutputSettingName& setting, bool on) {
  return std::string(on ? setting.on : setting.off);
}

}  // namespace

std::vector<std::string> CheckRecordedSettings(SourceFile* files, std::size_t count,
                                               const OutputStates& states, SettingsChange change,
                                               const OutputSettings& on_command_line,
                                               const WouldChange& would_change) {
  // Outputs by the setting (its place in kOutputSettingNames) and the value
  // they were recorded with.
  std::map<std::pair<std::size_t, bool>, long> outputs;
  for (std::size_t i = 0; i < count; ++i) {
    SourceFile& file = files[i];
    // An orphan is not converted: what it was made with changes nothing.
    if (!file.error.empty() || !file.skipped.empty() || file.standard_input || file.orphaned) {
      continue;
    }
    const Manifest* manifest = states.Find(file.output_directory);
    const ManifestRecord* record =
        manifest == nullptr ? nullptr : manifest->FindRecord(file.output_name);
    if (record == nullptr) continue;
    const OutputSettings now =
        OutputSettingsOf(file.settings != nullptr ? *file.settings : kDefaultSettings);
    if (now == record->settings) continue;
    std::string differ;  // the settings that differ and are not given
    std::vector<std::size_t> differing;
    for (std::size_t s = 0; s < std::size(kOutputSettingNames); ++s) {
      const OutputSettingName& setting = kOutputSettingNames[s];
      const bool recorded = record->settings.*setting.member;
      if (recorded == now.*setting.member) continue;
      differing.push_back(s);
      if (on_command_line.*setting.member) continue;
      if (!differ.empty()) differ += ", ";
      differ += std::string(setting.name) + " = " + Value(setting, recorded);
    }
    // Only what would change is worth a word: an output the run's settings
    // convert to the same bytes is converted, and recorded with them. What
    // is converted whatever it becomes is not converted twice.
    const bool converted =
        change == SettingsChange::kAccept || (change == SettingsChange::kRefuse && differ.empty());
    if (!converted && would_change && !would_change(file)) continue;
    for (const std::size_t s : differing) {
      ++outputs[{s, record->settings.*kOutputSettingNames[s].member}];
    }
    if (change == SettingsChange::kRefuse && !differ.empty()) {
      file.skipped = "not converted: its output was made with " + differ +
                     ", which this run does not have (--accept-settings converts it with this "
                     "run's settings)";
    }
  }
  std::vector<std::string> lines;
  for (const auto& [which, made] : outputs) {
    const OutputSettingName& setting = kOutputSettingNames[which.first];
    // A setting the command line gives is what the run was asked for.
    if (change != SettingsChange::kReport && on_command_line.*setting.member) continue;
    const std::string counted = GroupedNumber(made) + (made == 1 ? " output was" : " outputs were");
    std::string line = "prg2zarvo: " + counted + " made with " + std::string(setting.name) + " = " +
                       Value(setting, which.second) + ", which this run has " +
                       Value(setting, !which.second) +
                       (change == SettingsChange::kAccept ? ": " : ", and would change: ");
    switch (change) {
      case SettingsChange::kRefuse:
        line += made == 1 ? "it is" : "they are";
        line += " left as made (--accept-settings converts ";
        line += made == 1 ? "it" : "them";
        line += " with this run's settings)";
        break;
      case SettingsChange::kAccept:
        line += "converted with this run's settings (--accept-settings)";
        break;
      case SettingsChange::kReport:
        line += "a run with these settings would leave ";
        line += made == 1 ? "it" : "them";
        line += " as made, unless given --accept-settings or the setting on the command line";
        break;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace prg2zarvo
