// Outputs made with other settings than a run's: converting them again
// would change bytes a person may have finished, for no change of their
// sources, so a run says so before it writes anything and leaves them as
// they are unless told to accept its own settings.
#ifndef PRG2ZARVO_BATCH_STATE_SETTINGS_CHECK_H_
#define PRG2ZARVO_BATCH_STATE_SETTINGS_CHECK_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/state/output_state.h"
#include "state/output_settings.h"

namespace prg2zarvo {

// What the check does with an output made with other settings.
enum class SettingsChange {
  kRefuse,  // leave it as it is: its file is marked skipped
  kAccept,  // convert it with the run's settings (--accept-settings)
  kReport,  // only say so (--status, which writes nothing anyway)
};

// Compares the settings each of `count` files from `files` is converted
// with against those its output is recorded with in `states`, and with
// kRefuse marks each file whose differ as skipped, with the reason, unless
// every setting that differs is one the command line gives: what the
// command line gives explicitly is accepted (`on_command_line` holds true
// for each such setting). Returns
// the lines to print, a line for each setting that differs and each value
// it was recorded with (but for one the command line gives, unless only
// reporting): which setting, the values, and how many outputs.
//
// `would_change`, when given, tells whether converting a file with its
// settings would change its output; a file it says would not is passed
// over (converted, and recorded with the run's settings). It is asked only
// of the files the check would leave alone or only report on.
using WouldChange = std::function<bool(const SourceFile&)>;
std::vector<std::string> CheckRecordedSettings(SourceFile* files, std::size_t count,
                                               const OutputStates& states, SettingsChange change,
                                               const OutputSettings& on_command_line,
                                               const WouldChange& would_change = nullptr);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_STATE_SETTINGS_CHECK_H_
