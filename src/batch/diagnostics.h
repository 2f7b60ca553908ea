// Diagnostics: what the converter reports about each source line, as data,
// and the one place where they are formatted.
#ifndef PRG2ZARVO_BATCH_DIAGNOSTICS_H_
#define PRG2ZARVO_BATCH_DIAGNOSTICS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/spill.h"
#include "rules/output_sink.h"
#include "rules/rule.h"

namespace prg2zarvo {

struct Diagnostic {
  long line = 0;           // source line number, from 1
  std::size_t column = 0;  // from 1
  Severity severity = Severity::kNote;
  Rule rule = Rule::kNone;
  std::string message;  // program text in it is in the source's code page
  // Stable across line moves: a hash of the rule id, the source line's text
  // and how many earlier diagnostics of the file share both. 0 when the
  // collector was told not to compute it.
  std::uint64_t fingerprint = 0;
};

// "PATH:LINE:COL: SEVERITY: MESSAGE [rule-id]", without a line end. Carriage
// returns and line feeds inside the message are written as \r and \n so that
// a diagnostic stays on one line.
std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic);
// The same, appended to `out`.
void AppendDiagnostic(std::string_view path, const Diagnostic& diagnostic, std::string& out);

// "prg2zarvo: PATH: REASON", without a line end.
std::string FormatFileError(std::string_view path, std::string_view reason);

// The diagnostic about the file as a whole for `rule`, at line 1, column 1.
Diagnostic FileNote(Rule rule);

// A diagnostic's fingerprint comes from its line key (a hash of the rule id
// and the source line's text) and how many diagnostics of the file had the
// same key before it.
std::uint64_t LineKey(Rule rule, std::string_view source_line);
std::uint64_t FingerprintOf(std::uint64_t line_key, int occurrence);

// Where a DiagnosticCollector puts the diagnostics it makes.
class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void Add(const Diagnostic& diagnostic) = 0;
};

// How many diagnostics of each rule, by severity, indexed by the rule's value.
struct DiagnosticCounts {
  std::array<std::uint32_t, kRuleCount> warnings{};
  std::array<std::uint32_t, kRuleCount> notes{};
  long total_warnings = 0;  // the manual work left: warning lines and placeholders
  long total = 0;

  void Add(Rule rule, Severity severity);
  // Diagnostics of `rule`, both severities.
  long Of(Rule rule) const;
};

// The diagnostics of one file in the order they were added, kept in a
// compact form in a SpillBuffer, so that a file with very many of them costs
// a bounded amount of memory. Moves, does not copy.
class DiagnosticLog : public DiagnosticSink {
 public:
  explicit DiagnosticLog(std::size_t memory_limit = kDefaultSpillMemory) : bytes_(memory_limit) {}

  void Append(long line, std::size_t column, Severity severity, Rule rule, std::string_view message,
              std::uint64_t fingerprint);
  void Append(const Diagnostic& d) {
    Append(d.line, d.column, d.severity, d.rule, d.message, d.fingerprint);
  }
  void Add(const Diagnostic& d) override { Append(d); }

  long size() const { return counts_.total; }
  bool empty() const { return counts_.total == 0; }
  const DiagnosticCounts& counts() const { return counts_; }
  // The failure to keep them, if any (see SpillBuffer).
  SystemError error() const { return bytes_.error(); }
  bool spilled() const { return bytes_.spilled(); }
  // Drops them all.
  void Clear();

  // Reads them back in order.
  class Reader {
   public:
    explicit Reader(const DiagnosticLog& log) : reader_(log.bytes_) {}
    // The next diagnostic; false at the end or when the spill file could not
    // be read (see error()).
    bool Next(Diagnostic* diagnostic);
    SystemError error() const { return reader_.error(); }

   private:
    bool ReadNumber(std::uint64_t* value);
    SpillBuffer::Reader reader_;
  };

  // All of them, for a caller that knows they are few (tests, small files).
  std::vector<Diagnostic> ReadAll() const;

 private:
  void AppendNumber(std::uint64_t value);

  SpillBuffer bytes_;
  DiagnosticCounts counts_;
  std::string record_;
};

// Sees every source line, the output lines written for it and, after its
// last output line, the line's diagnostics (a diagnostic about the whole
// file comes with line 1's).
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  virtual void SourceLine(std::string_view text) = 0;
  virtual void OutputLine(std::size_t blank_count, std::string_view text,
                          const LineOrigin& origin) = 0;
  virtual void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) = 0;
};

// What a DiagnosticCollector puts in Diagnostic::fingerprint.
enum class Fingerprints {
  kNone,  // 0: the run shows none (they cost a hash of every diagnosed line)
  kFull,  // the fingerprint, occurrences counted by the collector
  // The line key (see LineKey), for a caller that puts diagnostics of
  // several collectors in order and counts the occurrences itself.
  kLineKeys,
};

// An OutputSink between the converter and the writer: passes every line on to
// `next` and turns the origins the converter reports into diagnostics, one
// per rule and source line (a warning line and the placeholder of the same
// construct make one diagnostic), in the order of the lines, to a sink.
class DiagnosticCollector : public OutputSink {
 public:
  // `observer` and `sink` may be null; all must outlive the collector.
  // Without a sink the collector keeps a log of its own (see log()).
  DiagnosticCollector(OutputSink& next, LineObserver* observer, DiagnosticSink* sink = nullptr);

  // One more observer, told about each line after those before it.
  void AddObserver(LineObserver* observer) { observers_.push_back(observer); }

  // kFull unless told otherwise.
  void set_fingerprints(Fingerprints fingerprints) { fingerprints_ = fingerprints; }

  // Call before converting each source line; `text` is the line as read and
  // must stay valid until EndSourceLine.
  void BeginSourceLine(std::string_view text);

  // Adds a diagnostic about the file as a whole, placed at line 1, column 1.
  void AddFileNote(Rule rule);
  // Shows the observers the diagnostic about the file as a whole for `rule`
  // with line 1's diagnostics, without adding it to the sink: for a caller
  // that keeps it itself.
  void ShowFileNote(Rule rule);

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override;
  void EndSourceLine(const SourceLineReport& report) override;

  // The collector's own log: what it collected when it was given no sink.
  const DiagnosticLog& log() const { return own_log_; }
  std::vector<Diagnostic> diagnostics() const { return own_log_.ReadAll(); }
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

  OutputSink& next_;
  std::vector<LineObserver*> observers_;
  DiagnosticLog own_log_;
  DiagnosticSink* sink_;
  Fingerprints fingerprints_ = Fingerprints::kFull;
  std::string_view source_text_;
  long line_number_ = 0;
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
  std::unordered_map<std::uint64_t, int> occurrences_;
  std::string abbreviation_message_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_DIAGNOSTICS_H_
