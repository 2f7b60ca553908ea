// The diagnostics of one file, kept in order in a bounded amount of memory,
// with their counts by rule and severity.
#ifndef PRG2ZARVO_BATCH_CORE_DIAGNOSTIC_LOG_H_
#define PRG2ZARVO_BATCH_CORE_DIAGNOSTIC_LOG_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/core/diagnostic.h"
#include "batch/core/spill.h"
#include "rules/rule.h"

namespace prg2zarvo {

// How many diagnostics of each rule, by severity, indexed by the rule's value.
struct DiagnosticCounts {
  std::array<std::uint32_t, kRuleCount> warnings{};
  std::array<std::uint32_t, kRuleCount> notes{};
  long total_warnings = 0;  // the work left: warning lines and placeholders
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
  // Whether some message holds a byte above 127: program text that is
  // shown only once its code page is known.
  bool quotes_non_ascii() const { return quotes_non_ascii_; }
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
  bool quotes_non_ascii_ = false;
  std::string record_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_DIAGNOSTIC_LOG_H_
