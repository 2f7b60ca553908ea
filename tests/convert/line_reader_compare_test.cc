// The line reader's fast paths (sixteen bytes at a time, lines viewed in
// its buffer) against a byte-by-byte reading of the source line rules.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/line_reader.h"
#include "support/printable.h"

namespace prg2zarvo {
namespace {

// A line as the tests compare it: its bytes, then where the first NUL
// dropped from it stood, if one was.
std::string Noted(std::string_view line, std::size_t nul_column) {
  std::string noted(line);
  if (nul_column != 0) noted += " [NUL at " + std::to_string(nul_column) + "]";
  return noted;
}

// The source line rules one byte at a time, as the format describes them.
std::vector<std::string> ReferenceLines(const std::string& input, LineEnds line_ends) {
  std::vector<std::string> lines;
  const std::size_t n = input.size();
  std::size_t i = 0;
  while (i < n && input[i] != '\x1a') {
    std::string line;
    std::size_t nul_column = 0;
    bool after_line_feed = false;  // the last byte taken was a line feed of the line
    while (i < n) {
      const char c = input[i++];
      if (c == '\0') {
        if (nul_column == 0) nul_column = line.size() + 1;
        after_line_feed = false;
        continue;
      }
      if (c == '\x1a') {
        i = n;
        break;
      }
      if (line_ends == LineEnds::kLineFeed) {
        if (c == '\n') break;
        line += c;
        continue;
      }
      if (c == '\r' && !after_line_feed) {
        if (i < n && input[i] == '\n') ++i;
        break;
      }
      line += c;
      after_line_feed = c == '\n';
    }
    lines.push_back(Noted(line, nul_column));
  }
  return lines;
}

std::vector<std::string> ReadViews(const std::string& input, LineEnds line_ends,
                                   std::size_t buffer_size) {
  MemorySource source(input.data(), input.size());
  LineReader reader(source, line_ends, buffer_size);
  std::vector<std::string> lines;
  std::string_view line;
  while (!reader.AtEnd()) {
    EXPECT_TRUE(reader.ReadLine(&line));
    lines.push_back(Noted(line, reader.dropped_nul_column()));
  }
  return lines;
}

// The reader over a block of memory, read where it stands.
std::vector<std::string> ReadInPlace(const std::string& input, LineEnds line_ends) {
  LineReader reader(std::string_view(input), line_ends);
  std::vector<std::string> lines;
  std::string_view line;
  while (!reader.AtEnd()) {
    EXPECT_TRUE(reader.ReadLine(&line));
    lines.push_back(Noted(line, reader.dropped_nul_column()));
  }
  EXPECT_FALSE(reader.error());
  return lines;
}

using test_support::Printable;

TEST(LineReaderFastPath, GivesTheLinesOfTheByteByByteRules) {
  // Long runs of ordinary bytes cross the sixteen-byte steps; the special
  // bytes come often enough to meet every case at every place.
  const char alphabet[] = {'a', 'b', ' ', '\t', '\xb3', '\r', '\r', '\n', '\n', '\0', '\x1a'};
  std::mt19937 random(1988);
  for (int round = 0; round < 3000; ++round) {
    const LineEnds line_ends = round % 3 == 2 ? LineEnds::kLineFeed : LineEnds::kDos;
    const std::size_t ordinary_run = 1 + random() % 40;
    std::string input;
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i) {
      std::size_t pick = random() % (sizeof alphabet + ordinary_run);
      if (pick >= sizeof alphabet) pick = random() % 5;
      // Keep most inputs free of the mark, which ends everything behind it.
      if (alphabet[pick] == '\x1a' && random() % 6 != 0) pick = 0;
      input += alphabet[pick];
    }
    const std::vector<std::string> expected = ReferenceLines(input, line_ends);
    {
      SCOPED_TRACE(Printable(input) + ", in place");
      ASSERT_EQ(ReadInPlace(input, line_ends), expected);
    }
    for (std::size_t size : {1, 2, 3, 16, 17, 31, 1 << 16}) {
      SCOPED_TRACE(Printable(input) + ", buffer of " + std::to_string(size) +
                   (line_ends == LineEnds::kDos ? ", DOS" : ", line feed"));
      ASSERT_EQ(ReadViews(input, line_ends, size), expected);
    }
  }
}

TEST(LineReaderFastPath, RawBytesFollowTheLinesRead) {
  const std::string input = "one\r\ntwo\r\nthree\r\n";
  for (std::size_t size : {1, 4, 5, 6, 64}) {
    SCOPED_TRACE("buffer of " + std::to_string(size));
    MemorySource source(input.data(), input.size());
    LineReader reader(source, LineEnds::kDos, size);
    std::string_view line;
    ASSERT_TRUE(reader.ReadLine(&line));
    EXPECT_EQ(line, "one");
    // The line feed behind the first line's carriage return is not raw.
    std::string rest;
    char chunk[3];
    while (std::size_t n = reader.ReadRaw(chunk, sizeof chunk)) rest.append(chunk, n);
    EXPECT_EQ(rest, "two\r\nthree\r\n");
    EXPECT_FALSE(reader.error());
  }
}

TEST(LineReaderInPlace, ReportsTheFailureThatFollowedTheBytes) {
  const std::string input = "x\r\ny";
  LineReader reader(std::string_view(input), LineEnds::kDos, SystemError(ErrorKind::kInputOutput));
  std::string_view line;
  ASSERT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ(line, "x");
  ASSERT_FALSE(reader.AtEnd());
  // The last line has no line end: the failed read behind it loses it.
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_EQ(reader.error().kind(), ErrorKind::kInputOutput);
  EXPECT_TRUE(reader.AtEnd());
}

}  // namespace
}  // namespace prg2zarvo
