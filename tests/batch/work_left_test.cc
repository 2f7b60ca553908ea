#include "batch/core/work_left.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace prg2zarvo {
namespace {

TEST(WorkLeft, WarningLinesAndPlaceholdersBehindTheirIndent) {
  const struct {
    const char* line;
    bool work_left;
  } kCases[] = {
      {"*!!! Zarvo Does Not Use ZAP statment", true},
      {"   *!!! SELECT 2 -  Needs Alias", true},
      {"*!!! ", true},
      {"* CLOSE TABLE ???", true},
      {"  * LINK TO ???", true},
      {"* UNLOAD ???\r", true},
      {"*!!! x\r", true},
      {"*!!!", false},       // no blank behind the marks
      {"* done ??", false},  // not the placeholder's end
      {"* ???", false},      // its start and end overlap
      {"*  ???", true},
      {"x = 1 * 2  ???", false},  // "*" not at the start
      // Tabs as well as blanks: --tab-indent=translate writes warning lines
      // behind the tabs of their source's indent.
      {"\t*!!! tab ahead", true},
      {" \t * LINK TO ???", true},
      {"** ???", false},
      {"", false},
      {"   ", false},
      {"* a comment", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsWorkLeft(c.line), c.work_left);
    EXPECT_EQ(CountWorkLeft(std::string(c.line) + "\n"), c.work_left ? 1 : 0);
    EXPECT_EQ(CountWorkLeft(c.line), c.work_left ? 1 : 0);  // a last line without a line end
  }
}

// The counter fed in pieces of any size finds what the test of each line
// finds, on generated text with long lines, lone line feeds and CR LF.
TEST(WorkLeft, CountingInPiecesGivesWhatEachLineGives) {
  const char* const kLines[] = {"*!!! warn", "  * LINK TO ???", "* note", "x * y",    "",
                                "    ",      "  *!!! deep",     "* ???",  "a",        "*  ???",
                                "\t*!!! w",  " \t * CLOSE ???", "\t* x",  "x\t*!!! w"};
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    long expected = 0;
    const int lines = static_cast<int>(random() % 40);
    for (int i = 0; i < lines; ++i) {
      std::string line = kLines[random() % 10];
      if (random() % 7 == 0) line += std::string(random() % 200, random() % 2 ? ' ' : 'x');
      if (random() % 9 == 0) line = std::string(random() % 100, ' ') + line;
      if (IsWorkLeft(line)) ++expected;
      text += line + (random() % 2 ? "\r\n" : "\n");
    }
    WorkLeftCounter counter;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = std::min<std::size_t>(text.size() - at, 1 + random() % 13);
      counter.Add(std::string_view(text).substr(at, size));
      at += size;
    }
    SCOPED_TRACE(text);
    EXPECT_EQ(counter.Finish(), expected);
    EXPECT_EQ(CountWorkLeft(text), expected);
  }
}

}  // namespace
}  // namespace prg2zarvo
