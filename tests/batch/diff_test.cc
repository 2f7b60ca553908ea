#include "batch/collect/diff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "batch/core/diagnostic_log.h"
#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"
#include "support/apply_diff.h"
#include "support/plain_conversion.h"
#include "support/printable.h"

namespace prg2zarvo {
namespace {

using test_support::PlainWarning;
using test_support::Printable;

// Both halves come from one run: applying diff to the source must give output.
struct Converted {
  std::string diff;
  std::string output;  // what the conversion wrote
};

// Converts `source` line by line as a job does, with the diff watching;
// the reader reads `buffer_size` bytes at a time and the hunks are kept in
// `memory_limit` bytes.
Converted Convert(std::string_view source, LineEnds line_ends,
                  std::size_t buffer_size = LineReader::kDefaultBufferSize,
                  std::size_t memory_limit = kDefaultSpillMemory) {
  MemorySource bytes(source.data(), source.size());
  // The tap sits between the bytes and the reader, and the builder holds it too. That is how the
  // diff can show source bytes that the reader drops, such as NULs.
  SourceTap tap(bytes, line_ends);
  LineReader reader(tap, line_ends, buffer_size);
  // The writer and the builder must get the same line end, or the added lines of the diff would
  // differ from the bytes written.
  const std::string_view line_end = line_ends == LineEnds::kDos ? "\r\n" : "\n";
  StringSink diff_bytes;
  StringSink output;
  DiffBuilder diff("P.prg", "P.pgm", tap, line_end, diff_bytes, memory_limit);
  LineWriter writer(output, line_end);
  DiagnosticLog log;
  DiagnosticCollector collector(writer, log, &diff);
  Converter converter(collector);
  std::string line;
  while (!reader.AtEnd()) {
    EXPECT_TRUE(reader.ReadLine(line));
    // This has to come before ConvertLine, so that the lines the converter then sends through the
    // collector are matched with this source line.
    collector.BeginSourceLine(line);
    converter.ConvertLine(line);
  }
  EXPECT_TRUE(writer.Flush());
  // The diff is complete only after Finish, so diff_bytes is read after this call. False is the
  // result expected of a run without trouble.
  EXPECT_FALSE(diff.Finish());
  EXPECT_FALSE(tap.failed());
  return {diff_bytes.bytes(), output.bytes()};
}

// The diff applied to `source`; a failure when it does not apply.
std::string Apply(const std::string& diff, const std::string& source) {
  std::string result;
  std::string error;
  // The failure is not fatal: the test goes on with whatever result holds, and the caller's
  // comparison then shows the difference.
  if (!test_support::ApplyDiff(diff, source, &result, &error)) ADD_FAILURE() << error;
  return result;
}

const char kHeader[] = "diff --git a/P.prg b/P.pgm\ncopy from P.prg\ncopy to P.pgm\n";
// The two extra lines appear only when there is a hunk; an unchanged or empty file gets kHeader
// alone.
const std::string kFiles = std::string(kHeader) + "--- a/P.prg\n+++ b/P.pgm\n";

TEST(DiffBuilder, WritesEveryByteOfSourceAndOutput) {
  const struct {
    const char* what;
    std::string source;
    LineEnds line_ends;
    std::string diff;
  } kCases[] = {
      {"ten unchanged lines between two changes: two hunks",
       "DO WHILE .T.\r\na1\r\na2\r\na3\r\na4\r\na5\r\na6\r\na7\r\na8\r\na9\r\na10\r\nENDDO\r\n",
       LineEnds::kDos,
       kFiles + "@@ -1,4 +1,4 @@\n-DO WHILE .T.\r\n+WHILE .T.\r\n a1\r\n a2\r\n a3\r\n" +
           "@@ -9,4 +9,4 @@\n a8\r\n a9\r\n a10\r\n-ENDDO\r\n+ENDWHILE\r\n"},
      {"six unchanged lines between changes: one hunk; a dropped line, one that became two",
       "ZAP\r\na1\r\na2\r\na3\r\na4\r\na5\r\na6\r\nSET DELETED ON\r\nUSE\r\na7\r\n", LineEnds::kDos,
       kFiles + "@@ -1,10 +1,10 @@\n-ZAP\r\n+*!!! " + PlainWarning("ZAP") + "\r\n" +
           " a1\r\n a2\r\n a3\r\n a4\r\n a5\r\n a6\r\n-SET DELETED ON\r\n-USE\r\n" + "+*!!! " +
           PlainWarning("USE") + "\r\n+* CLOSE TABLE ???\r\n a7\r\n"},
      {"a conversion that is empty", "SET DELETED ON\r\n", LineEnds::kDos,
       kFiles + "@@ -1 +0,0 @@\n-SET DELETED ON\r\n"},
      {"nothing changed: the header alone, to copy the file", "a1\r\n  a2\r\n\r\n", LineEnds::kDos,
       kHeader},
      {"an empty file", "", LineEnds::kDos, kHeader},
      {"no line end at the end", "a1\r\nx = 1", LineEnds::kDos,
       kFiles + "@@ -1,2 +1,2 @@\n a1\r\n-x = 1\n\\ No newline at end of file\n+x = 1\r\n"},
      {"a line feed inside a line, unchanged and changed", "x = \x8D\ny\r\nzap \x8D\nx\r\n",
       LineEnds::kDos,
       kFiles + "@@ -1,4 +1,3 @@\n x = \x8D\n y\r\n-zap \x8D\n-x\r\n" + "+*!!! " +
           PlainWarning("ZAP") + "\r\n"},
      {"carriage returns alone end lines", "a\rb\r\nc\r", LineEnds::kDos,
       kFiles + "@@ -1,2 +1,3 @@\n-a\rb\r\n+a\r\n+b\r\n-c\r\n\\ No newline at end of file\n" +
           "+c\r\n"},
      {"NULs are dropped", std::string("a\0b\r\nc\r\n", 8), LineEnds::kDos,
       kFiles + "@@ -1,2 +1,2 @@\n-a" + std::string(1, '\0') + "b\r\n+ab\r\n c\r\n"},
      {"an end-of-file mark and what follows it", "a\r\nb\x1Arest\r\nmore", LineEnds::kDos,
       kFiles + "@@ -1,3 +1,2 @@\n a\r\n-b\x1Arest\r\n-more\n\\ No newline at end of file\n" +
           "+b\r\n"},
      {"line-feed text", "USE\n  goto 5", LineEnds::kLineFeed,
       kFiles + "@@ -1,2 +1,3 @@\n-USE\n+*!!! " + PlainWarning("USE") + "\n" +
           "+* CLOSE TABLE ???\n-  goto 5\n\\ No newline at end of file\n+  GO 5\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Converted converted = Convert(c.source, c.line_ends);
    EXPECT_EQ(Printable(converted.diff), Printable(c.diff));
    EXPECT_EQ(Printable(Apply(converted.diff, c.source)), Printable(converted.output));
    // Whatever the reader's buffer (a line feed read after the line it
    // ends) and whether a hunk fits in memory, the diff is the same.
    for (const std::size_t buffer_size : {1, 2, 5}) {
      SCOPED_TRACE(buffer_size);
      EXPECT_EQ(Printable(Convert(c.source, c.line_ends, buffer_size, 8).diff), Printable(c.diff));
    }
  }
}

// A source whose lines end in carriage returns alone is one line to the
// tools, which grows until the end: it is looked through for its line feed
// once, so that the diff of 24 MB takes as long as its conversion (looked
// through again at each of its lines, it took minutes).
TEST(DiffBuilder, ALineThatNeverEndsIsLookedThroughOnce) {
  const std::string lines = "SET COLOR TO W/B\r  ? \"x\"\rZAP\r";
  std::string source;
  while (source.size() < (24u << 20)) source += lines;
  const Converted converted = Convert(source, LineEnds::kDos);
  ASSERT_EQ(converted.diff.compare(0, kFiles.size(), kFiles), 0);
  EXPECT_EQ(Apply(converted.diff, source), converted.output);
  // Taken out as one line with no line feed.
  const std::string no_newline = "\n\\ No newline at end of file\n";
  EXPECT_NE(converted.diff.find("\n-SET COLOR TO W/B\r  ? \"x\"\rZAP\r" + lines),
            std::string::npos);
  EXPECT_EQ(converted.diff.find(no_newline), converted.diff.rfind(no_newline));
}

TEST(DiffBuilder, QuotesPathsAsGitDoes) {
  MemorySource none("", 0);
  SourceTap tap(none, LineEnds::kDos);
  StringSink out;
  DiffBuilder diff("/abs/dir with blank/t\tb\xC3\x84.prg", "out/x\ny.pgm", tap, "\r\n", out);
  DiagnosticLog log;
  StringSink written;
  LineWriter writer(written);
  DiagnosticCollector collector(writer, log, &diff);
  Converter converter(collector);
  collector.BeginSourceLine("");
  converter.ConvertLine("ZAP");
  EXPECT_FALSE(diff.Finish());
  EXPECT_EQ(out.bytes().substr(0, out.bytes().find("@@")),
            "diff --git \"a/abs/dir with blank/t\\tb\\303\\204.prg\" \"b/out/x\\ny.pgm\"\n"
            "copy from \"abs/dir with blank/t\\tb\\303\\204.prg\"\n"
            "copy to \"out/x\\ny.pgm\"\n"
            "--- \"a/abs/dir with blank/t\\tb\\303\\204.prg\"\t\n"
            "+++ \"b/out/x\\ny.pgm\"\n");

  // A name with a blank and nothing else to quote is quoted on the
  // "diff --git" line alone, the copy that changes nothing too.
  for (const std::string& text : {std::string("ZAP"), std::string("x = 1")}) {
    MemorySource bytes(text.data(), text.size());
    SourceTap blank_tap(bytes, LineEnds::kDos);
    StringSink blank_out;
    DiffBuilder blank("dir with blank/A.prg", "dir with blank/A.pgm", blank_tap, "\r\n", blank_out);
    StringSink blank_written;
    LineWriter blank_writer(blank_written);
    DiagnosticCollector blank_collector(blank_writer, log, &blank);
    Converter blank_converter(blank_collector);
    blank_collector.BeginSourceLine(text);
    blank_converter.ConvertLine(text);
    EXPECT_FALSE(blank.Finish());
    const std::string headers =
        "diff --git \"a/dir with blank/A.prg\" \"b/dir with blank/A.pgm\"\n"
        "copy from dir with blank/A.prg\n"
        "copy to dir with blank/A.pgm\n";
    EXPECT_EQ(blank_out.bytes().substr(0, headers.size()), headers);
  }
}

// Programs of the bytes that matter to line ends and to the rules, in any
// order: the diff always gives back the output from the source.
TEST(DiffBuilder, AppliesToTheSourceToGiveTheOutput) {
  const std::string kPieces[] = {
      "\r", "\n",  "\r\n", std::string(1, '\0'), "\x1A", "\x8D",          " ",
      "a",  "ZAP", "USE",  "  goto 5",           "-1",   "SET DELETED ON"};
  // The seed is fixed and the sequence of mt19937 is set by the standard, so a failing round comes
  // back on the next run.
  std::mt19937 random(20260101);
  for (int round = 0; round < 400; ++round) {
    std::string source;
    const int pieces = static_cast<int>(random() % 40);
    // Neighbouring pieces can join into something new: "\r" followed by "\n" is a DOS line end.
    // With pieces at 0 the source is empty.
    for (int i = 0; i < pieces; ++i) source += kPieces[random() % std::size(kPieces)];
    for (const LineEnds line_ends : {LineEnds::kDos, LineEnds::kLineFeed}) {
      SCOPED_TRACE(Printable(source));
      // Buffers of 1 to 9 bytes make reads stop in the middle of line ends and words.
      const std::size_t buffer_size = 1 + random() % 9;
      const Converted converted = Convert(source, line_ends, buffer_size, 16);
      ASSERT_EQ(Printable(Apply(converted.diff, source)), Printable(converted.output))
          << Printable(converted.diff);
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
