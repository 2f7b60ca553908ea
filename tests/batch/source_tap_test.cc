/*
 * Checks that the raw bytes of a source can be recovered line by line while a LineReader consumes
 * it. The reader pulls its input through the tap, so after each ReadLine the matching TakeLine
 * returns the bytes behind that line, with NULs and line end. Once the reader is at its end,
 * TakeRest is called until it gives an empty piece, which yields what never became a line, such as
 * everything from a 0x1A on with DOS line ends.
 */
#include "batch/collect/source_tap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printable.h"

namespace prg2zarvo {
namespace {

using test_support::Printable;

// The bytes of each line the reader gives, a late line feed put back with
// the line it ends, and the rest behind the last line.
std::vector<std::string> Spans(const std::string& source, LineEnds line_ends,
                               std::size_t buffer_size) {
  MemorySource bytes(source.data(), source.size());
  SourceTap tap(bytes, line_ends);
  LineReader reader(tap, line_ends, buffer_size);
  std::vector<std::string> spans;
  // A late span begins with the line feed that ends the previous line: after "a\r", a late "\nb\r"
  // turns the two into "a\r\n" and "b\r".
  auto add = [&spans](std::string_view span, bool late_line_feed) {
    if (late_line_feed) {
      EXPECT_FALSE(spans.empty());
      spans.back() += '\n';
      span.remove_prefix(1);
    }
    spans.emplace_back(span);
  };
  std::string line;
  bool late = false;
  while (!reader.AtEnd()) {
    EXPECT_TRUE(reader.ReadLine(line));
    const std::string_view span = tap.TakeLine(line, &late);
    add(span, late);
  }
  std::string rest;
  for (std::string_view piece = tap.TakeRest(&late); !piece.empty(); piece = tap.TakeRest(&late)) {
    if (late) {
      spans.back() += '\n';
      piece.remove_prefix(1);
    }
    rest += piece;
  }
  // Added even when nothing is left, so every expected list closes with a "rest:" entry.
  spans.push_back("rest:" + rest);
  return spans;
}

TEST(SourceTap, GivesEachLineWithItsNulsAndLineEnd) {
  using Strings = std::vector<std::string>;
  // Made by length, since a string built from a plain literal would stop at the NUL.
  const std::string nul(1, '\0');
  const struct {
    std::string source;
    LineEnds line_ends;
    Strings spans;
  } kCases[] = {
      {"a\r\nb\rc", LineEnds::kDos, {"a\r\n", "b\r", "c", "rest:"}},
      {"a" + nul + "b" + nul + "\r\nc" + nul,
       LineEnds::kDos,
       {"a" + nul + "b" + nul + "\r\n", "c" + nul, "rest:"}},
      // Only a line feed right behind the carriage return goes with it.
      {"a\r" + nul + "\nb\r\n", LineEnds::kDos, {"a\r", nul + "\nb\r\n", "rest:"}},
      {"a\n\rb\r\r\n", LineEnds::kDos, {"a\n\rb\r", "\r\n", "rest:"}},
      {"a\r\nb\x1A"
       "c\r\nd",
       LineEnds::kDos,
       {"a\r\n", "b",
        "rest:\x1A"
        "c\r\nd"}},
      {"\x1A"
       "a",
       LineEnds::kDos,
       {"rest:\x1A"
        "a"}},
      {"a\r\nb\n\nc", LineEnds::kLineFeed, {"a\r\n", "b\n", "\n", "c", "rest:"}},
      {"", LineEnds::kDos, {"rest:"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Printable(c.source));
    // Sizes 1 and 2 split a CR LF pair across reads, while 65536 holds any of these sources whole;
    // the spans must not depend on it.
    for (const std::size_t buffer_size : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 16}) {
      SCOPED_TRACE(buffer_size);
      const Strings spans = Spans(c.source, c.line_ends, buffer_size);
      ASSERT_EQ(spans.size(), c.spans.size());
      for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(Printable(spans[i]), Printable(c.spans[i])) << i;
      }
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
