// Converting the files of a batch on N threads, results in a fixed order.
#ifndef PRG2ZARVO_BATCH_JOB_RUNNER_H_
#define PRG2ZARVO_BATCH_JOB_RUNNER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/job/job.h"
#include "batch/state/output_state.h"

namespace prg2zarvo {

// Converts every file with up to `jobs` threads and hands each result to
// `consume` on the calling thread, in the order of `files`, as soon as it and
// every result ahead of it are ready. A new output is ready once it was put
// in place by CommitOutputs, which one more thread runs for the outputs
// completed meanwhile, many at a time, recording them in `states`. No file
// is started further than a few results per thread ahead of the one
// `consume` waits for, so the results held at a time are bounded whatever
// the number of files. Where fewer threads can be started, fewer convert,
// down to the calling thread alone; a file whose conversion runs out of
// memory fails, and the others go on. What `consume` throws ends the run:
// the threads finish the files they hold and it is thrown on.
//
// While the calling thread waits for a result, it calls `waiting` (unless
// empty) every tenth of a second.
//
// Before it returns, the file systems that received outputs are flushed, so
// that every output put in place is on disk; returns the error line of a
// flush that failed.
std::vector<std::string> RunJobs(
    SourceFileRange files, const JobContext& context, OutputStates& states, int jobs,
    const std::function<void(std::size_t index, FileResult result)>& consume,
    const std::function<void()>& waiting = nullptr);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_JOB_RUNNER_H_
