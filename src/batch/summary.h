// The end-of-run summary.
#ifndef PRG2ZARVO_BATCH_SUMMARY_H_
#define PRG2ZARVO_BATCH_SUMMARY_H_

#include <string>
#include <utility>
#include <vector>

#include "batch/job.h"

namespace prg2zarvo {

struct Summary {
  long files = 0;
  long converted = 0;
  long unchanged = 0;
  long skipped = 0;
  long failed = 0;
  long lines_read = 0;
  long lines_written = 0;
  // Diagnostics per rule, in the order of ReportedRules().
  std::vector<long> rule_counts;
  // Files with manual work left (warnings: warning lines and placeholders),
  // most first, then by path.
  std::vector<std::pair<std::string, long>> manual_work;
};

// Warnings of one file: the work a person has left to do in its output.
long ManualWork(const FileResult& result);

Summary Summarize(const std::vector<FileResult>& results);

// The summary as printed on standard error, each line beginning "prg2zarvo: ".
std::string FormatSummary(const Summary& summary, bool dry_run);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SUMMARY_H_
