// Diagnostics: what the converter reports about each source line, as data,
// and the one place where they are formatted.
#ifndef PRG2ZARVO_BATCH_DIAGNOSTICS_H_
#define PRG2ZARVO_BATCH_DIAGNOSTICS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/rules.h"
#include "run/output_sink.h"

namespace prg2zarvo {

struct Diagnostic {
  long line = 0;           // source line number, from 1
  std::size_t column = 0;  // from 1
  Severity severity = Severity::kNote;
  Rule rule = Rule::kNone;
  std::string message;  // program text in it is in the source's code page
  // Stable across line moves: a hash of the rule id, the source line's text
  // and how many earlier diagnostics of the file share both.
  std::uint64_t fingerprint = 0;
};

// "PATH:LINE:COL: SEVERITY: MESSAGE [rule-id]", without a line end. Carriage
// returns and line feeds inside the message are written as \r and \n so that
// a diagnostic stays on one line.
std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic);

// "prg2zarvo: PATH: REASON", without a line end.
std::string FormatFileError(std::string_view path, std::string_view reason);

// Sees every source line and the output lines written for it (the diff).
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  virtual void SourceLine(std::string_view text) = 0;
  virtual void OutputLine(std::size_t blank_count, std::string_view text) = 0;
  virtual void EndSourceLine() = 0;
};

// An OutputSink between the converter and the writer: passes every line on to
// `next` and turns the origins the converter reports into diagnostics, one
// per rule and source line (a warning line and the placeholder of the same
// construct make one diagnostic).
class DiagnosticCollector : public OutputSink {
 public:
  // `observer` may be null. Both must outlive the collector.
  DiagnosticCollector(OutputSink& next, LineObserver* observer);

  // Call before converting each source line; `text` is the line as read and
  // must stay valid until EndSourceLine.
  void BeginSourceLine(std::string_view text);

  // Adds a diagnostic about the file as a whole, placed at line 1, column 1.
  void AddFileNote(Rule rule);

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override;
  void EndSourceLine(const SourceLineReport& report) override;

  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  std::vector<Diagnostic> TakeDiagnostics() { return std::move(diagnostics_); }
  long lines_read() const { return line_number_; }
  long lines_written() const { return lines_written_; }

 private:
  struct Pending {
    Rule rule;
    LineKind kind;
    Stage stage;
    std::string warning_text;  // the text behind "*!!! " of a warning line
  };

  void Add(Rule rule, Severity severity, std::size_t column, std::string message,
           bool message_is_warning_text);

  OutputSink& next_;
  LineObserver* observer_;
  std::string_view source_text_;
  long line_number_ = 0;
  long lines_written_ = 0;
  std::vector<Pending> pending_;
  // Diagnostics of the current source line start at this index.
  std::size_t line_start_ = 0;
  // For each diagnostic of the current line: its message is a warning's text.
  std::vector<bool> message_from_warning_;
  std::vector<Diagnostic> diagnostics_;
  std::unordered_map<std::uint64_t, int> occurrences_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_DIAGNOSTICS_H_
