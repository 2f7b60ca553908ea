// The commands that act on files through the batch front end itself: a
// conversion run (state, merges and kept copies exactly as on the command
// line) or a status run over some paths, read back from the run's own JSON
// report.
#ifndef PRG2ZARVO_LSP_BATCH_COMMANDS_H_
#define PRG2ZARVO_LSP_BATCH_COMMANDS_H_

#include <string>
#include <vector>

#include "batch/config/options.h"
#include "lsp/json_rpc.h"

namespace prg2zarvo {

struct BatchOutcome {
  int exit_status = 0;
  // The run's JSON report (see docs/report.schema.json); null when it could
  // not be read.
  Json report;
  // Why the report could not be read, or empty.
  std::string error;
};

// Runs the batch front end over `paths` as `options` (a command line without
// operands) and `status_only` say. What the run prints goes to standard
// error, never to standard output, which carries the protocol.
BatchOutcome RunBatchCommand(const Options& options, const std::vector<std::string>& paths,
                             bool status_only);

// The program files below `directory`, as a batch run over it finds them.
std::vector<std::string> ProgramFilesBelow(const Options& options, const std::string& directory);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_BATCH_COMMANDS_H_
