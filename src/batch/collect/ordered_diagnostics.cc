#include "batch/collect/ordered_diagnostics.h"

#include <cstddef>
#include <string_view>

namespace prg2zarvo {

namespace {

// A collector for the lines of a batch that keeps what it collects, each
// diagnostic numbered by its line's place in the batch, until the loop has
// it handed on. Threads converting other batches write to their sinks line
// after line: each sink starts on cache lines of its own.
class alignas(128) CollectingBatchSink final : public BatchSink, private DiagnosticSink {
 public:
  CollectingBatchSink(OutputSink& lines, OrderedDiagnostics& order, Fingerprints fingerprints)
      : collector_(lines, *this), order_(order) {
    // The order counts the occurrences of each line key.
    collector_.set_line_keys(fingerprints == Fingerprints::kFull);
  }

  DiagnosticCollector& collector() { return collector_; }

  void BeginBatch() override {
    line_ = 0;
    kept_ = 0;
    handed_on_ = 0;
  }
  void BeginSourceLine(std::string_view text) override {
    ++line_;
    kept_at_line_start_ = kept_;
    collector_.BeginSourceLine(text);
  }
  void DroppedNul(std::size_t column) override { collector_.DroppedNul(column); }
  void DropSourceLine() override { kept_ = kept_at_line_start_; }
  void HandOn(long lines_before, long up_to) override {
    for (; handed_on_ < kept_ && kept_diagnostics_[handed_on_].line <= up_to; ++handed_on_) {
      order_.Append(kept_diagnostics_[handed_on_], lines_before);
    }
    // Nothing is kept past the lines handed on: room for the next ones.
    if (handed_on_ == kept_) kept_ = handed_on_ = 0;
  }

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    collector_.WriteOutputLine(blank_count, text, origin);
  }
  void EndSourceLine(const SourceLineReport& report) override { collector_.EndSourceLine(report); }
  void WritePassedLines(const PassedLines& lines) override {
    line_ += lines.count;
    collector_.WritePassedLines(lines);
  }

 private:
  void Add(const Diagnostic& diagnostic) override {
    // The kept diagnostics are reused, so that their messages keep their
    // room: only the first `kept_` are current.
    if (kept_ == kept_diagnostics_.size()) kept_diagnostics_.emplace_back();
    Diagnostic& kept = kept_diagnostics_[kept_++];
    kept = diagnostic;
    kept.line = line_;
  }

  DiagnosticCollector collector_;
  OrderedDiagnostics& order_;
  long line_ = 0;  // the current line's place in the batch, from 1
  std::vector<Diagnostic> kept_diagnostics_;
  std::size_t kept_ = 0;
  std::size_t kept_at_line_start_ = 0;
  std::size_t handed_on_ = 0;
};

}  // namespace

void OrderedDiagnostics::AddFileNote(Rule rule) {
  if (!selection_.Reports(rule, Severity::kNote)) return;
  log_.Append(FileNote(rule));
  file_notes_.push_back(rule);
}

std::unique_ptr<BatchSink> OrderedDiagnostics::MakeSink(OutputSink& lines) {
  auto sink = std::make_unique<CollectingBatchSink>(lines, *this, fingerprints_);
  sink->collector().set_selection(selection_);
  for (LineObserver* observer : observers_) sink->collector().AddObserver(observer);
  for (Rule rule : file_notes_) sink->collector().ShowFileNote(rule);
  return sink;
}

void OrderedDiagnostics::Append(const Diagnostic& diagnostic, long lines_before) {
  std::uint64_t fingerprint = diagnostic.fingerprint;
  if (fingerprints_ == Fingerprints::kFull) {
    fingerprint = FingerprintOf(fingerprint, occurrences_[fingerprint]++);
  }
  log_.Append(lines_before + diagnostic.line, diagnostic.column, diagnostic.severity,
              diagnostic.rule, diagnostic.message, fingerprint);
}

}  // namespace prg2zarvo
