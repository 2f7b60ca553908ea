// The end-of-run summary.
#ifndef PRG2ZARVO_BATCH_CORE_SUMMARY_H_
#define PRG2ZARVO_BATCH_CORE_SUMMARY_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/core/diagnostic_log.h"
#include "batch/core/file_result.h"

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
  // The rules of the diagnostics about the output itself (a merge's note,
  // its conflicts), each once, in the order first reported; they are not
  // in `counts`.
  std::vector<Rule> output_rules;
  // Open work items left in the output (see FileResult::work_left); unset
  // when there is no output to count in.
  std::optional<long> work_left;
  bool has_page = false;
  long placeholders = 0;  // with a page: the placeholder lines written
};

FileRecord RecordOf(const FileResult& result);

struct Summary {
  long files = 0;
  long converted = 0;
  long unchanged = 0;
  long edited = 0;
  long merged = 0;
  long conflicts = 0;
  long skipped = 0;
  // Outputs whose sources are gone.
  long orphaned = 0;
  long failed = 0;
  // Outputs whose work left was counted, the work left in them all, and
  // those of them with none left.
  long outputs_counted = 0;
  long work_left = 0;
  long finished = 0;
  long lines_read = 0;
  long lines_written = 0;
  long warnings = 0;
  long notes = 0;
  // Diagnostics per rule, in the order of ReportedRules(): all of them, the
  // warnings and the notes.
  std::vector<long> rule_counts = std::vector<long>(ReportedRules().size(), 0);
  std::vector<long> rule_warnings = std::vector<long>(ReportedRules().size(), 0);
  std::vector<long> rule_notes = std::vector<long>(ReportedRules().size(), 0);
  // Files with work left in their outputs (warning lines and
  // placeholders), most first, then in the order they were added (see
  // Finish); the reports call them "manual_work".
  std::vector<std::pair<std::string, long>> files_with_work_left;

  // Counts one more file.
  void Add(const FileRecord& record);
  // Sorts files_with_work_left; call once, after the last Add.
  void Finish();
};

// The work a person has left to do in a file's output: its warning lines and
// placeholders as it stands after the run; 0 when there is none to count in.
long WorkLeftOf(const FileRecord& record);
long WorkLeftOf(const FileResult& result);

Summary Summarize(const std::vector<FileRecord>& records);

// `value` in decimal with its thousands separated by commas ("11,333").
std::string GroupedNumber(long value);

// The summary as printed on standard error, each line beginning "prg2zarvo: ".
// With `status_only` (--status: nothing converted) it tells no lines and
// no diagnostics by rule.
std::string FormatSummary(const Summary& summary, bool dry_run, bool status_only = false);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_SUMMARY_H_
