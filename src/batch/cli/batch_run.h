// One run of the batch front end over the files its options name.
#ifndef PRG2ZARVO_BATCH_CLI_BATCH_RUN_H_
#define PRG2ZARVO_BATCH_CLI_BATCH_RUN_H_

#include <cstddef>

#include "batch/config/options.h"
#include "batch/core/spill.h"

namespace prg2zarvo {

// What a run may be tuned by besides its options.
struct BatchSettings {
  // Bytes of diagnostics, diff or page text each job keeps in memory (each)
  // before the rest goes to a temporary file.
  std::size_t spill_memory = kDefaultSpillMemory;
};

// Converts as `options` say, or with Command::kStatus reports each output's
// status without converting or writing anything (their command must be one
// of the two), printing on standard output and standard error. Returns the
// exit status (see exit_status.h).
int RunBatch(const Options& options, const BatchSettings& settings);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CLI_BATCH_RUN_H_
