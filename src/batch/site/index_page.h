// The review site's index.html: the run's summary, the files by work
// left, the diagnostics by rule and charts of where the work is.
#ifndef PRG2ZARVO_BATCH_SITE_INDEX_PAGE_H_
#define PRG2ZARVO_BATCH_SITE_INDEX_PAGE_H_

#include <string>
#include <vector>

#include "batch/core/summary.h"
#include "batch/report/work_history.h"

namespace prg2zarvo {

// index.html for `records`; page_names[i] is the page of records[i], empty
// when it has none; with `runs` (see WorkHistory::Runs), a chart of the work
// left run by run.
std::string RenderIndexPage(const std::vector<FileRecord>& records,
                            const std::vector<std::string>& page_names, bool dry_run,
                            const std::vector<HistoryEntry>& runs = {});

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SITE_INDEX_PAGE_H_
