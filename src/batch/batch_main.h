// The batch front end: prg2zarvo [OPTIONS] PATH...
#ifndef PRG2ZARVO_BATCH_BATCH_MAIN_H_
#define PRG2ZARVO_BATCH_BATCH_MAIN_H_

#include <cstddef>

#include "batch/options.h"
#include "batch/spill.h"

namespace prg2zarvo {

// What a run may be tuned by besides its options.
struct BatchSettings {
  // Bytes of diagnostics, diff or page text each job keeps in memory (each)
  // before the rest goes to a temporary file.
  std::size_t spill_memory = kDefaultSpillMemory;
};

// Runs the batch front end on the process's arguments and returns the exit
// status: 0 when every file was converted, 1 when some file failed or was
// not overwritten, 2 for bad usage.
int BatchMain(int argc, char** argv);

// Converts as `options` say (their command must be Command::kConvert), printing
// on standard output and standard error. Returns the exit status.
int RunBatch(const Options& options, const BatchSettings& settings);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_BATCH_MAIN_H_
