#include "batch/diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/diagnostic_log.h"
#include "convert/converter.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::DiscardingSink;

// The diff of `lines`, its hunks kept in `memory_limit` bytes.
std::string Diff(const std::vector<std::string>& lines,
                 std::size_t memory_limit = kDefaultSpillMemory) {
  StringSink out;
  DiffBuilder diff("P.prg", "P.pgm", out, memory_limit);
  DiscardingSink discard;
  DiagnosticLog log;
  DiagnosticCollector collector(discard, log, &diff);
  Converter converter(collector);
  for (const std::string& line : lines) {
    collector.BeginSourceLine(line);
    converter.ConvertLine(line);
  }
  EXPECT_FALSE(diff.Finish());
  return out.bytes();
}

TEST(DiffBuilder, WritesHunksWithThreeLinesOfContext) {
  const struct {
    std::vector<std::string> source;
    std::string diff;
  } kCases[] = {
      // Ten unchanged lines between two changes: two hunks.
      {{"DO WHILE .T.", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "ENDDO"},
       "--- a/P.prg\n+++ b/P.pgm\n"
       "@@ -1,4 +1,4 @@\n-DO WHILE .T.\n+WHILE .T.\n a1\n a2\n a3\n"
       "@@ -9,4 +9,4 @@\n a8\n a9\n a10\n-ENDDO\n+ENDWHILE\n"},
      // Six unchanged lines between two changes: one hunk; a dropped line and
      // a line that became two.
      {{"ZAP", "a1", "a2", "a3", "a4", "a5", "a6", "SET DELETED ON", "USE", "a7"},
       "--- a/P.prg\n+++ b/P.pgm\n"
       "@@ -1,10 +1,10 @@\n-ZAP\n+*!!! Zarvo Does Not Use ZAP statment\n"
       " a1\n a2\n a3\n a4\n a5\n a6\n-SET DELETED ON\n-USE\n"
       "+*!!! Zarvo Requires Alias TO CLOSE TABLE\n+* CLOSE TABLE ???\n a7\n"},
      // Ranges of one line and of none.
      {{"a1", "SET DELETED ON"}, "--- a/P.prg\n+++ b/P.pgm\n@@ -1,2 +1 @@\n a1\n-SET DELETED ON\n"},
      {{"SET DELETED ON"}, "--- a/P.prg\n+++ b/P.pgm\n@@ -1 +0,0 @@\n-SET DELETED ON\n"},
      // The indent is part of the compared line.
      {{"  x", "  goto 5"},
       "--- a/P.prg\n+++ b/P.pgm\n@@ -1,2 +1,2 @@\n   x\n-  goto 5\n+  GO 5\n"},
      // Nothing changed: no diff at all.
      {{"a1", "  a2", ""}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source.front());
    EXPECT_EQ(Diff(c.source), c.diff);
    // A hunk that does not fit in memory comes back the same from its file.
    EXPECT_EQ(Diff(c.source, 8), c.diff);
  }
}

}  // namespace
}  // namespace prg2zarvo
