// Printing each file's result as it comes, in the order of the files.
#ifndef PRG2ZARVO_BATCH_REPORT_RESULT_PRINTER_H_
#define PRG2ZARVO_BATCH_REPORT_RESULT_PRINTER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/config/printing.h"
#include "batch/config/rule_selection.h"
#include "batch/core/file_result.h"
#include "batch/core/summary.h"
#include "batch/report/progress.h"
#include "batch/report/report.h"
#include "batch/report/work_listing.h"

namespace prg2zarvo {

// What a ResultPrinter shows on standard error, and what it keeps.
struct PrinterChoices {
  // Whether the progress line is shown between results.
  bool show_progress = false;
  // Whether diagnostics are coloured.
  bool color = false;
  // Whether the record of every file is kept (see ResultPrinter::records).
  bool keep_records = false;
  // Standard error shows the diagnostics of this severity or more (the
  // reports get every diagnostic).
  MinimumSeverity shown = MinimumSeverity::kNote;
  // Whether the notes said alike of whole files are shown one by one, else
  // only their count (see ResultPrinter::FileNoteCounts).
  bool each_file_note = true;
  // Whether a diagnostic about a source line says where it lands in the
  // output (see AppendOutputPlace), when a work item of the output stands
  // for it.
  bool output_places = false;
};

// Prints each file's result: its errors and diagnostics on standard error,
// its diff on standard output, its part of every report; shows the progress
// line between results; and keeps what the end of the run needs (the
// summary, the records of the review site's index).
class ResultPrinter {
 public:
  // `files` are the run's sources; `writers`, the reports that could be
  // made.
  ResultPrinter(const std::vector<SourceFile>& files, std::vector<ReportWriter*> writers,
                const PrinterChoices& choices);

  // Prints the result of files[index]; call in the order of the files.
  void Print(std::size_t index, FileResult result);
  // Call now and then while waiting for a result: redraws the progress line
  // if the terminal's size changed.
  void Waiting() { progress_.Refresh(); }
  // Call after the last Print: erases the progress line and puts the
  // summary's files with the most work left in order.
  void Finish();

  // True when some file failed, was not overwritten or holds a merge
  // conflict, or its page or its diagnostics were lost.
  bool failed() const { return failed_; }
  // The severity of the worst diagnostic reported; unset when none was.
  std::optional<Severity> worst_severity() const { return worst_; }
  // True when a diff could not be written to standard output.
  bool standard_output_failed() const { return standard_output_.failed(); }
  // Why, when it did.
  SystemError standard_output_error() const { return standard_output_.error(); }
  // For each rule of the notes said alike of whole files that were not
  // shown one by one, a line with their count ("prg2zarvo: note: 1,903
  // files read with line-feed line ends [lf-line-ends]"); empty when none.
  std::string FileNoteCounts() const;
  const Summary& summary() const { return summary_; }
  // --status: each file's open work items are shown at their lines of the
  // output, and count for worst_severity(); with `states`, each file's
  // state follows them all, in Finish.
  // Each result is shown to `observer` too, with its file, before the
  // reports see it.
  using ResultObserver = std::function<void(const SourceFile&, const FileResult&)>;
  void AddResultObserver(ResultObserver observer) { observers_.push_back(std::move(observer)); }
  void set_work_listing(bool states) {
    work_listing_ = true;
    states_shown_ = states;
  }
  const std::vector<FileRecord>& records() const { return records_; }

 private:
  // Keeps the worst severity reported.
  void Note(const Diagnostic& diagnostic);
  // Whether standard error shows `diagnostic`; counts the file notes it
  // does not show one by one.
  bool Shows(const Diagnostic& diagnostic);
  // Prints the file's diff on standard output.
  void PrintDiff(const FileResult& result);

  const std::vector<SourceFile>& files_;
  const std::vector<ReportWriter*> writers_;
  Progress progress_;
  const bool color_;
  const bool keep_records_;
  const MinimumSeverity shown_;
  const bool each_file_note_;
  const bool output_places_;
  DiagnosticOutputLines output_lines_;
  // Notes of whole files not shown one by one, by the rule's value.
  std::array<long, kRuleCount> file_notes_{};
  StandardOutputSink standard_output_;
  std::string text_;
  bool failed_ = false;
  std::optional<Severity> worst_;
  Summary summary_;
  std::vector<FileRecord> records_;
  std::vector<ResultObserver> observers_;
  bool work_listing_ = false;
  bool states_shown_ = false;
  std::string states_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_RESULT_PRINTER_H_
