// The end-of-run summary.
#ifndef PRG2ZARVO_BATCH_SUMMARY_H_
#define PRG2ZARVO_BATCH_SUMMARY_H_

#include <string>
#include <utility>
#include <vector>

#include "batch/diagnostic_log.h"
#include "batch/job.h"

namespace prg2zarvo {

// What the end of the run needs of a file once it was printed: its result
// without the diagnostics themselves, only their counts.
struct FileRecord {
  std::string path;
  std::string output_path;  // empty for standard output
  FileStatus status = FileStatus::kFailed;
  std::vector<std::string> errors;
  long lines_read = 0;
  long lines_written = 0;
  DiagnosticCounts counts;
  bool has_page = false;
  long placeholders = 0;  // with a page: the placeholder lines written
};

FileRecord RecordOf(const FileResult& result);

struct Summary {
  long files = 0;
  long converted = 0;
  long unchanged = 0;
  long skipped = 0;
  long failed = 0;
  long lines_read = 0;
  long lines_written = 0;
  long warnings = 0;
  long notes = 0;
  // Diagnostics per rule, in the order of ReportedRules(): all of them, the
  // warnings and the notes.
  std::vector<long> rule_counts = std::vector<long>(ReportedRules().size(), 0);
  std::vector<long> rule_warnings = std::vector<long>(ReportedRules().size(), 0);
  std::vector<long> rule_notes = std::vector<long>(ReportedRules().size(), 0);
  // Files with manual work left (warnings: warning lines and placeholders),
  // most first, then in the order they were added (see Finish).
  std::vector<std::pair<std::string, long>> manual_work;

  // Counts one more file.
  void Add(const FileRecord& record);
  // Sorts manual_work; call once, after the last Add.
  void Finish();
};

// Warnings of one file: the work a person has left to do in its output.
long ManualWork(const FileRecord& record);
long ManualWork(const FileResult& result);

Summary Summarize(const std::vector<FileRecord>& records);

// `value` in decimal with its thousands separated by commas ("11,333").
std::string GroupedNumber(long value);

// The summary as printed on standard error, each line beginning "prg2zarvo: ".
std::string FormatSummary(const Summary& summary, bool dry_run);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SUMMARY_H_
