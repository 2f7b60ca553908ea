// The diagnostics of one file converted by the conversion loop, collected a
// batch of lines at a time and put in the order of the file.
#ifndef PRG2ZARVO_BATCH_COLLECT_ORDERED_DIAGNOSTICS_H_
#define PRG2ZARVO_BATCH_COLLECT_ORDERED_DIAGNOSTICS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "batch/config/rule_selection.h"
#include "batch/core/diagnostic.h"
#include "batch/core/diagnostic_log.h"
#include "convert/conversion_loop.h"

namespace prg2zarvo {

// Whether the diagnostics of a file get their fingerprints (they cost a hash
// of every diagnosed line, and only a SARIF report shows them).
enum class Fingerprints { kNone, kFull };

// Makes the conversion loop's batch sinks for one file: each holds a
// DiagnosticCollector, and what they collect is appended to the file's log
// in the order of the lines, each numbered by its line in the file and, with
// Fingerprints::kFull, given its fingerprint.
class OrderedDiagnostics {
 public:
  // `log` must outlive this. Only the diagnostics `selection` reports are
  // kept.
  OrderedDiagnostics(DiagnosticLog& log, Fingerprints fingerprints,
                     const RuleSelection& selection = {})
      : log_(log), fingerprints_(fingerprints), selection_(selection) {}

  // Shown every line by the collectors made after; only for a conversion on
  // one thread, which makes one. `observer` must outlive the collectors.
  void AddObserver(LineObserver* observer) { observers_.push_back(observer); }

  // Shown every line in the order of the file, on the thread that writes
  // the output, however many threads convert: each batch's lines are kept
  // until the loop hands them on, then shown. Add before the collectors are
  // made; `observer` must outlive them.
  void AddOrderedObserver(LineObserver* observer) { ordered_observers_.push_back(observer); }

  // Appends a diagnostic about the file as a whole to the log, at line 1,
  // and has the collectors made after show it to their observers with line
  // 1's diagnostics. Call before the conversion.
  void AddFileNote(Rule rule);

  // The loop's BatchSinkFactory.
  std::unique_ptr<BatchSink> MakeSink(OutputSink& lines);

  // Appends `diagnostic`, collected for a batch's line with the line key as
  // its fingerprint, to the log as the diagnostic of the file's line
  // `lines_before` + diagnostic.line. Called in the order of the lines.
  void Append(const Diagnostic& diagnostic, long lines_before);

  // The ordered observers, each told of a source line's end; the file notes
  // come ahead of the first line's diagnostics.
  const std::vector<LineObserver*>& ordered_observers() const { return ordered_observers_; }
  void ShowOrderedEnd(const Diagnostic* diagnostics, std::size_t count);

 private:
  DiagnosticLog& log_;
  const Fingerprints fingerprints_;
  const RuleSelection selection_;
  std::vector<LineObserver*> observers_;
  std::vector<LineObserver*> ordered_observers_;
  std::vector<Rule> file_notes_;
  bool file_notes_shown_ = false;  // to the ordered observers
  std::vector<Diagnostic> first_line_;
  // How many diagnostics appended so far had each line key.
  std::unordered_map<std::uint64_t, int> occurrences_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_COLLECT_ORDERED_DIAGNOSTICS_H_
