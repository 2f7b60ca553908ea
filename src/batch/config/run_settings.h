// What a whole run is converted with: the command line's options over the
// configuration files' settings, as Configuration resolves them. The
// options themselves stay as they were parsed.
#ifndef PRG2ZARVO_BATCH_CONFIG_RUN_SETTINGS_H_
#define PRG2ZARVO_BATCH_CONFIG_RUN_SETTINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "batch/config/rule_selection.h"

namespace prg2zarvo {

struct RunSettings {
  // The root of the mirrored output tree; empty: outputs beside sources.
  std::string output_dir;
  // Files converted at once; 0 means one per core.
  int jobs = 0;
  // The least severity of a diagnostic that makes the exit status 1;
  // unset: errors.
  std::optional<MinimumSeverity> fail_on;
  // The exit status is 1 when more warning lines and placeholders than
  // this are left in the outputs; unset: no limit.
  std::optional<long> max_work_left;
  // The project root of each operand, by the operand's place: the folder of
  // the configuration file that governs it, as an absolute path; empty for
  // an operand that none governs. Under an output directory the files of
  // an operand with a root keep their places below the root; the others
  // are mirrored as cp -r copies.
  std::vector<std::string> project_roots;
  // The current directory, from which the operands are named.
  std::string current_directory;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_RUN_SETTINGS_H_
