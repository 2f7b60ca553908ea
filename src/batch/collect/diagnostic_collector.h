// Between the converter and the writer: the diagnostics of each source line,
// made from the origins of the lines written for it and from its report.
#ifndef PRG2ZARVO_BATCH_COLLECT_DIAGNOSTIC_COLLECTOR_H_
#define PRG2ZARVO_BATCH_COLLECT_DIAGNOSTIC_COLLECTOR_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/rule_selection.h"
#include "batch/core/diagnostic.h"
#include "rules/output_sink.h"
#include "rules/rule.h"

namespace prg2zarvo {

// Source lines shown together to an observer that takes them (see
// LineObserver::TakesQuietLines).
struct QuietLines {
  long count = 0;         // source lines
  long output_count = 0;  // output lines written for them
  // The first and the last of them not blank, trimmed; empty when all are.
  std::string_view first;
  std::string_view last;
};

// Sees every source line, the output lines written for it and, after its
// last output line, the line's diagnostics (a diagnostic about the whole
// file comes with line 1's).
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  // `text` stays valid until the line's EndSourceLine.
  virtual void SourceLine(std::string_view text) = 0;
  virtual void OutputLine(std::size_t blank_count, std::string_view text,
                          const LineOrigin& origin) = 0;
  virtual void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) = 0;
  // An observer that takes lines passed through untouched together (they
  // have no diagnostics) is shown them through SeePassedLines, not line by
  // line, as long as every observer does.
  virtual bool TakesPassedLines() const { return false; }
  virtual void SeePassedLines(const PassedLines& /*lines*/) {}
  // An observer shown the lines later, in order (see OrderedDiagnostics),
  // may need only the output lines of some kinds, and output statements
  // (`output_statement`) or the lines ahead of them: the others are kept
  // only as a count and shown through SkipOutputLines, where each stands.
  // Asked once, before the lines.
  virtual bool NeedsOutputLines(LineKind /*kind*/, bool /*output_statement*/) const {
    return true;
  }
  virtual void SkipOutputLines(std::size_t /*count*/) {}
  // An observer shown the lines later, in order, that needs of the source
  // lines with no diagnostic and only statement output lines (kStatement,
  // kBlanked), and of the lines passed through, only how many they are,
  // how many output lines they have and their first and last texts not
  // blank, is shown runs of them together through SeeQuietLines, as long
  // as every such observer takes them. (A diagnostic about the whole file
  // then comes with the first line shown one by one, as it does when the
  // first lines are passed through.)
  virtual bool TakesQuietLines() const { return false; }
  virtual void SeeQuietLines(const QuietLines& /*lines*/) {}
  // An observer shown the lines later, in order, that needs none of their
  // texts (source and output lines, the diagnostics' messages) says so: it
  // is shown them empty, as long as every such observer needs none.
  virtual bool NeedsTexts() const { return true; }
};

// An OutputSink between the converter and the writer: passes every line on to
// `next` and turns the origins the converter reports into diagnostics, one
// per rule and source line (a warning line and the placeholder of the same
// construct make one diagnostic), in the order of the lines, to a sink.
class DiagnosticCollector : public OutputSink {
 public:
  // `observer` may be null; all must outlive the collector.
  DiagnosticCollector(OutputSink& next, DiagnosticSink& sink, LineObserver* observer = nullptr);

  // One more observer, told about each line after those before it.
  void AddObserver(LineObserver* observer) { observers_.push_back(observer); }

  // Off unless set: each diagnostic's fingerprint is 0. On, it is the line
  // key (see LineKey), for a caller that numbers the occurrences of each key
  // over the whole file and so makes the fingerprint.
  void set_line_keys(bool line_keys) { line_keys_ = line_keys; }

  // Only the diagnostics `selection` reports reach the sink and the
  // observers; every one of them unless set.
  void set_selection(const RuleSelection& selection) {
    selection_ = selection;
    selects_all_ =
        selection.rules == AllRules() && selection.min_severity == MinimumSeverity::kNote;
  }

  // Call before converting each source line; `text` is the line as read and
  // must stay valid until EndSourceLine.
  void BeginSourceLine(std::string_view text);
  // The reader dropped NUL bytes from the line begun last, the first of
  // them at `column`: the line gets a note for it.
  void DroppedNul(std::size_t column) { dropped_nul_column_ = column; }

  // Shows the observers the diagnostic about the file as a whole for `rule`
  // with line 1's diagnostics. It does not reach the sink: the caller keeps
  // it itself, once for the file.
  void ShowFileNote(Rule rule);

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override;
  void EndSourceLine(const SourceLineReport& report) override;
  // Lines passed through untouched have no diagnostics: they are counted and
  // handed on together, unless an observer must see each of them.
  void WritePassedLines(const PassedLines& lines) override;

  long lines_read() const { return line_number_; }
  long lines_written() const { return lines_written_; }

 private:
  struct Pending {
    Rule rule;
    LineKind kind;
    bool has_warning_text;
    std::string warning_text;  // the text behind "*!!! " of a warning line
  };

  void Add(Rule rule, Severity severity, std::size_t column, std::string_view message,
           bool message_is_warning_text);
  // The message of a keyword-prefix diagnostic, in keyword_prefix_message_.
  std::string_view KeywordPrefixMessage(const KeywordPrefix& prefix);
  // The line's diagnostics to the observers, the file notes ahead of line 1's.
  void ShowObservers();

  OutputSink& next_;
  DiagnosticSink& sink_;
  std::vector<LineObserver*> observers_;
  bool line_keys_ = false;
  RuleSelection selection_;
  bool selects_all_ = true;
  std::string_view source_text_;
  long line_number_ = 0;
  std::size_t dropped_nul_column_ = 0;  // of the current line; 0: no NUL dropped
  long lines_written_ = 0;
  // Pending entries and line diagnostics are reused from line to line, so
  // that their texts keep their room: only the first `*_count_` are current.
  std::vector<Pending> pending_;
  std::size_t pending_count_ = 0;
  std::vector<Diagnostic> line_;
  std::vector<bool> message_from_warning_;
  std::size_t line_count_ = 0;
  // File notes not yet shown to the observers: they come with line 1.
  std::vector<Diagnostic> file_notes_;
  std::string abbreviation_message_;
  std::string keyword_prefix_message_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_COLLECT_DIAGNOSTIC_COLLECTOR_H_
