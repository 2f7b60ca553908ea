// The files a run writes besides its outputs (the reports, the review site,
// a diff or report on standard output) must never take the place of a file
// the run reads or writes for itself: a source, an output, the state.
#ifndef PRG2ZARVO_BATCH_REPORT_REPORT_TARGETS_H_
#define PRG2ZARVO_BATCH_REPORT_REPORT_TARGETS_H_

#include <set>
#include <string>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/config/options.h"
#include "platform/file.h"

namespace prg2zarvo {

// The error lines for every report (--report FILE), review site (--html
// DIR) and standard output taking a diff or a report that is a source of
// the run, one of its outputs (one there or one the run would write), or
// inside a state folder. Files are compared as the system knows them (by
// their identity, whatever path or link names them); one that does not
// exist yet by its directory's identity and its name.
std::vector<std::string> RefusedReportTargets(const Options& options,
                                              const std::vector<SourceFile>& files,
                                              const std::set<FileId>& source_ids);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_REPORT_TARGETS_H_
