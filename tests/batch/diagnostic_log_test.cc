/*
 * Checks that a DiagnosticLog gives back what was appended, in order and field by field, and that
 * its counts agree with a tally kept beside it. The same 200 diagnostics go through two logs, one
 * with a limit so small that it spills and one that never does.
 */
#include "batch/core/diagnostic_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace prg2zarvo {
namespace {

TEST(DiagnosticLog, ReadsBackEveryFieldAndCountsByRuleAndSeverity) {
  // Every rule of the table with both severities, counted the plain way
  // alongside.
  const RuleTable& rules = ReportedRules();
  std::vector<Diagnostic> written;
  std::array<std::uint32_t, kRuleCount> warnings{};
  std::array<std::uint32_t, kRuleCount> notes{};
  for (int i = 0; i < 200; ++i) {
    Diagnostic d;
    // The last line number is above 4294967295, so a log that kept only 32 bits of it would fail.
    d.line = i == 199 ? 9000000000L : i + 1;
    d.column = static_cast<std::size_t>(i * 977);
    d.severity = i % 3 == 0 ? Severity::kWarning : Severity::kNote;
    d.rule = rules[static_cast<std::size_t>(i) % rules.size()].rule;
    // Lengths run from 0 to 149 before the line end, with bytes above 127 and line feeds among
    // them, so no byte can serve as a separator unnoticed.
    d.message = std::string(static_cast<std::size_t>(i % 150), static_cast<char>(i)) + "\r\n";
    // The unsigned product wraps modulo 2^64, which spreads the values over all 64 bits.
    d.fingerprint = 0x0123456789ABCDEFULL * static_cast<std::uint64_t>(i);
    written.push_back(d);
    ++(d.severity == Severity::kWarning ? warnings : notes)[static_cast<std::size_t>(d.rule)];
  }
  for (const std::size_t limit : {std::size_t{3}, std::size_t{1} << 20}) {
    SCOPED_TRACE(limit);
    DiagnosticLog log(limit);
    for (const Diagnostic& d : written) log.Append(d);
    EXPECT_EQ(log.spilled(), limit == 3);
    const std::vector<Diagnostic> read = log.ReadAll();
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(read[i].line, written[i].line);
      EXPECT_EQ(read[i].column, written[i].column);
      EXPECT_EQ(read[i].severity, written[i].severity);
      EXPECT_EQ(read[i].rule, written[i].rule);
      EXPECT_EQ(read[i].message, written[i].message);
      EXPECT_EQ(read[i].fingerprint, written[i].fingerprint);
    }
    const DiagnosticCounts& counts = log.counts();
    EXPECT_EQ(counts.total, 200);
    // Warnings are the multiples of 3 from 0 to 198, which makes 67.
    EXPECT_EQ(counts.total_warnings, 67);
    EXPECT_EQ(counts.warnings, warnings);
    EXPECT_EQ(counts.notes, notes);
    for (const RuleInfo& rule : rules) {
      const std::size_t r = static_cast<std::size_t>(rule.rule);
      EXPECT_EQ(counts.Of(rule.rule), static_cast<long>(warnings[r] + notes[r])) << rule.id;
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
