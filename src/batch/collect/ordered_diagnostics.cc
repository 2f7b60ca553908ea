#include "batch/collect/ordered_diagnostics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

namespace prg2zarvo {

namespace {

// Where the last `end` in `text` starts (npos: none), looked for a byte at a
// time from the end.
std::size_t FindLast(std::string_view text, std::string_view end) {
  if (end.empty()) return std::string_view::npos;
  for (std::size_t i = text.size(); i >= end.size() && i > 0; --i) {
    if (text[i - 1] == end.back() && text.substr(i - end.size(), end.size()) == end) {
      return i - end.size();
    }
  }
  return std::string_view::npos;
}

// The first and the last of `lines` not blank, trimmed; looked for from
// either end, as runs of lines passed through are long.
void FirstAndLastNotBlank(const PassedLines& lines, std::string_view* first,
                          std::string_view* last) {
  const std::string_view end = lines.line_end;
  std::string_view rest = lines.bytes;
  long seen = 0;
  for (; seen < lines.count && first->empty(); ++seen) {
    const std::size_t at = rest.find(end);
    *first = Trim(rest.substr(0, at));
    rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + end.size());
  }
  if (first->empty()) return;
  *last = *first;
  // The lines after the first not blank, from the last back.
  if (rest.size() >= end.size() && rest.substr(rest.size() - end.size()) == end) {
    rest.remove_suffix(end.size());
  }
  for (; seen < lines.count; ++seen) {
    const std::size_t at = FindLast(rest, end);
    const std::string_view line =
        Trim(at == std::string_view::npos ? rest : rest.substr(at + end.size()));
    if (!line.empty()) {
      *last = line;
      return;
    }
    rest.remove_suffix(at == std::string_view::npos ? rest.size() : rest.size() - at);
  }
}

// What a batch's collector shows its observers, kept line by line until
// the loop hands the lines on, then shown to the file's ordered observers;
// only what they need of it: for observers that take them, runs of quiet
// lines (see LineObserver::TakesQuietLines) make one event each, and the
// output lines no observer needs are counted. The texts are kept in one
// buffer and the events point into it; all are reused from batch to batch.
class LineRecording final : public LineObserver {
 public:
  // `line` is the current line's place in the batch, read at each event.
  LineRecording(OrderedDiagnostics& order, const long& line) : order_(order), line_(line) {
    for (const LineObserver* observer : order.ordered_observers()) {
      takes_passed_lines_ = takes_passed_lines_ && observer->TakesPassedLines();
      takes_quiet_lines_ = takes_quiet_lines_ && observer->TakesQuietLines();
      needs_texts_ = needs_texts_ || observer->NeedsTexts();
      for (std::size_t kind = 0; kind < kLineKinds; ++kind) {
        for (int statement = 0; statement < 2; ++statement) {
          needed_[kind][statement] =
              needed_[kind][statement] ||
              observer->NeedsOutputLines(static_cast<LineKind>(kind), statement != 0);
        }
      }
    }
  }

  // A line that may turn out quiet is held back (its text stays valid until
  // its end) and kept only once it is known not to be.
  void SourceLine(std::string_view text) override {
    source_ = text;
    line_outputs_ = 0;
    held_ = takes_quiet_lines_;
    held_statement_ = false;
    skipped_before_ = skipped_after_ = 0;
    if (!held_) Add(Event::kSource, text);
  }
  void OutputLine(std::size_t blank_count, std::string_view text,
                  const LineOrigin& origin) override {
    ++line_outputs_;
    // (The observers are not asked here: another thread changes them.)
    const bool needed =
        needed_[static_cast<std::size_t>(origin.kind)][origin.is_output_statement ? 1 : 0];
    if (held_) {
      const bool statement_line =
          origin.kind == LineKind::kStatement || origin.kind == LineKind::kBlanked;
      if (statement_line && !needed) {
        ++(held_statement_ ? skipped_after_ : skipped_before_);
        return;
      }
      if (statement_line && !held_statement_) {
        held_statement_ = true;
        if (needs_texts_) statement_.assign(text);
        statement_blanks_ = blank_count;
        statement_origin_ = origin;
        return;
      }
      KeepLine();
    }
    // A line no observer needs is only counted, with the lines after it.
    if (!needed) {
      Skip(1);
      return;
    }
    Event& event = Add(Event::kOutput, text);
    event.count = static_cast<std::uint32_t>(blank_count);
    event.origin = origin;
  }
  void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) override {
    if (held_ && count == 0) {
      // The line joins the run of quiet lines before it.
      const std::string_view text = needs_texts_ ? Trim(source_) : std::string_view();
      AddQuiet(1, line_outputs_, text, text);
      held_ = false;
      return;
    }
    if (held_) KeepLine();
    Event& event = Add(Event::kEnd, {});
    event.first = static_cast<std::uint32_t>(diagnostics_count_);
    event.count = static_cast<std::uint32_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (diagnostics_count_ == diagnostics_.size()) diagnostics_.emplace_back();
      Diagnostic& kept = diagnostics_[diagnostics_count_++];
      if (needs_texts_) {
        kept = diagnostics[i];
      } else {
        kept.column = diagnostics[i].column;
        kept.severity = diagnostics[i].severity;
        kept.rule = diagnostics[i].rule;
        kept.fingerprint = diagnostics[i].fingerprint;
      }
      kept.line = line_;
    }
  }
  bool TakesPassedLines() const override { return takes_passed_lines_; }
  void SeePassedLines(const PassedLines& lines) override {
    if (takes_quiet_lines_) {
      std::string_view first;
      std::string_view last;
      if (needs_texts_) FirstAndLastNotBlank(lines, &first, &last);
      const auto count = static_cast<std::size_t>(lines.count);
      AddQuiet(count, count, first, last);
      return;
    }
    Event& event = Add(Event::kPassed, lines.bytes);
    event.count = static_cast<std::uint32_t>(lines.count);
    event.origin.row = lines.row;
    line_end_ = lines.line_end;
  }

  // The line begun now may be dropped.
  void MarkLine() {
    mark_ = {events_.size(), text_.size(), diagnostics_count_};
    mark_in_run_ = in_run_;
    if (in_run_) {
      run_at_mark_ = events_.back();
      run_had_last_ = run_has_last_;
    }
    last_changed_ = false;
  }
  void DropLine() {
    events_.resize(mark_.events);
    text_.resize(mark_.text);
    diagnostics_count_ = mark_.diagnostics;
    // The line is converted again through another sink and shown between
    // the lines before it and those after: a run does not reach across it.
    in_run_ = false;
    if (mark_in_run_) {
      events_.back() = run_at_mark_;
      if (last_changed_) last_now_ ^= 1;
      run_has_last_ = run_had_last_;
      in_run_ = true;
      CloseRun();
    }
  }
  void Clear() {
    events_.clear();
    text_.clear();
    diagnostics_count_ = 0;
    shown_ = 0;
    in_run_ = false;
  }

  // Shows the ordered observers what was kept about the batch's lines up to
  // `up_to` and not shown before, the diagnostics numbered by their lines in
  // the file (the batch's line n is the file's line lines_before + n).
  void Show(long lines_before, long up_to) {
    // A run shown takes no more lines.
    CloseRun();
    const std::vector<LineObserver*>& observers = order_.ordered_observers();
    for (; shown_ < events_.size() && events_[shown_].line <= up_to; ++shown_) {
      const Event& event = events_[shown_];
      const std::string_view text(text_.data() + event.text, event.size);
      switch (event.kind) {
        case Event::kSource:
          for (LineObserver* observer : observers) observer->SourceLine(text);
          break;
        case Event::kOutput:
          for (LineObserver* observer : observers) {
            observer->OutputLine(event.count, text, event.origin);
          }
          break;
        case Event::kSkipped:
          for (LineObserver* observer : observers) observer->SkipOutputLines(event.count);
          break;
        case Event::kEnd:
          for (std::size_t i = event.first; i < event.first + event.count; ++i) {
            diagnostics_[i].line += lines_before;
          }
          order_.ShowOrderedEnd(diagnostics_.data() + event.first, event.count);
          break;
        case Event::kQuiet: {
          QuietLines lines;
          lines.count = event.count;
          lines.output_count = event.first;
          lines.first = text;
          lines.last = std::string_view(text_.data() + event.last_text, event.last_size);
          for (LineObserver* observer : observers) observer->SeeQuietLines(lines);
          break;
        }
        case Event::kPassed: {
          PassedLines lines;
          lines.bytes = text;
          lines.count = static_cast<long>(event.count);
          lines.line_end = line_end_;
          lines.row = event.origin.row;
          for (LineObserver* observer : observers) observer->SeePassedLines(lines);
          break;
        }
      }
    }
    // Nothing is kept past the lines shown: room for the next ones.
    if (shown_ == events_.size()) Clear();
  }

 private:
  // Small, as there is one for about every line of a batch. A batch holds
  // far fewer than 2^32 lines and bytes.
  struct Event {
    enum Kind : unsigned char { kSource, kOutput, kSkipped, kEnd, kPassed, kQuiet } kind = kSource;
    LineOrigin origin;
    std::uint32_t line = 0;  // the last it is about
    // Where its text starts in text_ (a run's first line not blank).
    std::uint32_t text = 0;
    std::uint32_t size = 0;
    // Blanks, output lines skipped, diagnostics, lines passed or quiet.
    std::uint32_t count = 0;
    std::uint32_t first = 0;  // its first diagnostic; a run's output lines
    std::uint32_t last_text = 0;  // a run's last line not blank
    std::uint32_t last_size = 0;
  };
  struct Mark {
    std::size_t events = 0;
    std::size_t text = 0;
    std::size_t diagnostics = 0;
  };

  // Keeps the line held back so far, as it was shown.
  void KeepLine() {
    held_ = false;
    Add(Event::kSource, source_);
    Skip(skipped_before_);
    if (held_statement_) {
      Event& event = Add(Event::kOutput, statement_);
      event.count = static_cast<std::uint32_t>(statement_blanks_);
      event.origin = statement_origin_;
    }
    Skip(skipped_after_);
  }

  // Counts `count` output lines no observer needs where they stand.
  void Skip(std::size_t count) {
    if (count == 0) return;
    if (events_.empty() || events_.back().kind != Event::kSkipped ||
        events_.back().line != static_cast<std::uint32_t>(line_)) {
      Add(Event::kSkipped, {});
    }
    events_.back().count += static_cast<std::uint32_t>(count);
  }

  // Quiet lines join the run of those before them, unless something came
  // between; `first` and `last` are the first and last of them not blank.
  void AddQuiet(std::size_t count, std::size_t output_count, std::string_view first,
                std::string_view last) {
    if (!in_run_) {
      Event& event = Add(Event::kQuiet, {});
      event.size = 0;
      in_run_ = true;
      run_has_last_ = false;
    }
    Event& run = events_.back();
    run.line = static_cast<std::uint32_t>(line_);
    run.count += static_cast<std::uint32_t>(count);
    run.first += static_cast<std::uint32_t>(output_count);
    if (first.empty()) return;
    if (run.size == 0) {
      run.text = static_cast<std::uint32_t>(text_.size());
      run.size = static_cast<std::uint32_t>(first.size());
      text_.append(first);
    }
    // The open run's last text is kept apart until the run ends, in one of
    // two buffers by turns, so that the one before stays while the line
    // may still be dropped.
    last_now_ ^= 1;
    run_last_[last_now_].assign(last);
    run_has_last_ = true;
    last_changed_ = true;
  }

  // Ends the open run (the last event): its last text goes to text_.
  void CloseRun() {
    if (!in_run_) return;
    in_run_ = false;
    Event& run = events_.back();
    if (!run_has_last_) return;
    run.last_text = static_cast<std::uint32_t>(text_.size());
    run.last_size = static_cast<std::uint32_t>(run_last_[last_now_].size());
    text_.append(run_last_[last_now_]);
  }

  Event& Add(Event::Kind kind, std::string_view text) {
    CloseRun();
    if (!needs_texts_) text = {};
    Event& event = events_.emplace_back();
    event.kind = kind;
    event.line = static_cast<std::uint32_t>(line_);
    event.text = static_cast<std::uint32_t>(text_.size());
    event.size = static_cast<std::uint32_t>(text.size());
    text_.append(text);
    return event;
  }

  OrderedDiagnostics& order_;
  const long& line_;
  bool takes_passed_lines_ = true;
  bool takes_quiet_lines_ = true;
  bool needs_texts_ = false;
  // Whether some observer needs the output lines of a kind, [1] output
  // statements, [0] the others.
  static constexpr std::size_t kLineKinds = static_cast<std::size_t>(LineKind::kBlanked) + 1;
  bool needed_[kLineKinds][2] = {};
  std::vector<Event> events_;
  std::string text_;
  std::string_view line_end_;  // of the lines passed
  std::vector<Diagnostic> diagnostics_;
  std::size_t diagnostics_count_ = 0;
  std::size_t shown_ = 0;
  Mark mark_;
  // The current line, its number of output lines and, while it is held
  // back, its output statement and how many lines not needed came before
  // and after it.
  std::string_view source_;
  std::size_t line_outputs_ = 0;
  bool held_ = false;
  bool held_statement_ = false;
  std::string statement_;
  std::size_t statement_blanks_ = 0;
  LineOrigin statement_origin_;
  std::size_t skipped_before_ = 0;
  std::size_t skipped_after_ = 0;
  // The last event is a run that the next quiet lines join; its last text
  // not blank, if any, is run_last_[last_now_].
  bool in_run_ = false;
  bool run_has_last_ = false;
  std::string run_last_[2];
  int last_now_ = 0;
  // The run and its last text at the mark; whether the line begun there
  // changed the last text. (The line dropped is only ever the one begun
  // last.)
  bool mark_in_run_ = false;
  Event run_at_mark_;
  bool run_had_last_ = false;
  bool last_changed_ = false;
};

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

  // The file's ordered observers see the batch's lines when they are handed
  // on.
  void RecordLines() {
    recording_ = std::make_unique<LineRecording>(order_, line_);
    collector_.AddObserver(recording_.get());
  }

  DiagnosticCollector& collector() { return collector_; }

  void BeginBatch() override {
    line_ = 0;
    kept_ = 0;
    handed_on_ = 0;
    if (recording_) recording_->Clear();
  }
  void BeginSourceLine(std::string_view text) override {
    ++line_;
    kept_at_line_start_ = kept_;
    if (recording_) recording_->MarkLine();
    collector_.BeginSourceLine(text);
  }
  void DroppedNul(std::size_t column) override { collector_.DroppedNul(column); }
  void DropSourceLine() override {
    kept_ = kept_at_line_start_;
    if (recording_) recording_->DropLine();
  }
  void HandOn(long lines_before, long up_to) override {
    if (recording_) recording_->Show(lines_before, up_to);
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
  std::unique_ptr<LineRecording> recording_;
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
  // On one thread every observer sees the lines as they are converted.
  if (!observers_.empty()) {
    for (LineObserver* observer : ordered_observers_) sink->collector().AddObserver(observer);
  } else if (!ordered_observers_.empty()) {
    sink->RecordLines();
  }
  for (LineObserver* observer : observers_) sink->collector().AddObserver(observer);
  if (!observers_.empty()) {
    for (Rule rule : file_notes_) sink->collector().ShowFileNote(rule);
  }
  return sink;
}

void OrderedDiagnostics::ShowOrderedEnd(const Diagnostic* diagnostics, std::size_t count) {
  if (!file_notes_shown_) {
    file_notes_shown_ = true;
    if (!file_notes_.empty()) {
      first_line_.clear();
      for (Rule rule : file_notes_) first_line_.push_back(FileNote(rule));
      first_line_.insert(first_line_.end(), diagnostics, diagnostics + count);
      diagnostics = first_line_.data();
      count = first_line_.size();
    }
  }
  for (LineObserver* observer : ordered_observers_) observer->EndSourceLine(diagnostics, count);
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
