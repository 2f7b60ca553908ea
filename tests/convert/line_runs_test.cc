// LineRuns against the line reader it reads from: the same lines in the same
// order, whatever the reader's buffer, the line ends and the bytes the reader
// treats apart; and every line it puts in a run is one that the converter
// passes through untouched.
#include "convert/line_runs.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "rewrite/key_places.h"
#include "statements/statement_table.h"
#include "support/printable.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::Printable;
using test_support::RecordingSink;

// Lines the converter leaves alone, lines it changes or reports on, and
// lines that are nearly one or the other.
const char* const kLines[] = {
    "? x",
    "REPLACE name WITH mname",
    "RETURN",
    "* a comment",
    "x = SUBSTR(a, 1, 2) + TRIM(b)",
    "  && trailing",
    "",
    "    ",
    "\tSKIP",
    "   PRIVATE mchoice",
    "SETX = 1",
    "P I V E (",
    "@ 5,10 SAY \"\xC9\xCD\xBB\"",
    "DO proc WITH x",
    "SEEK mkey",
    "-2",
    "-",
    "u",
    "SET COLOR TO W/B",
    "USE",
    "  use cust",
    "-1",
    "    -1",
    "x = EOF()",
    "@ 1,1 GET x PICTURE '999'",
    "RESTORE FROM m ADDITIVE",
    "sele 2",
    "DO WHILE .T.",
    "enddo",
    "x = iif(a, b, c)",
    "SET TALK OFF",
    "set date british",
    "SET COLO TO W",
    "set dele on",
    "SET  COLOR TO W",
    "SET PRIN ON",
    "SET BEL",
    "SET",
    "SET ",
    "SET X",
    "x = DATE() + TYPE(\"y\")",
    "IF INKEY(0) = 27",
};

const char* const kLineEnds[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r"};

std::string GeneratedText(std::mt19937& random, std::size_t lines, bool line_feeds_only) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += kLines[random() % std::size(kLines)];
    // Lines longer than a piece of marks, and than a block of them.
    if (random() % 50 == 0) text += std::string(60 + random() % 100, 'x');
    if (random() % 300 == 0) text += std::string(4000 + random() % 5000, ' ');
    if (random() % 200 == 0) text += '\0';
    if (line_feeds_only) {
      text += '\n';
    } else {
      text += kLineEnds[random() % std::size(kLineEnds)];
    }
  }
  if (random() % 4 == 0) text.insert(random() % (text.size() + 1), 1, '\x1a');
  return text;
}

// The lines and pieces as read, with the reader's error at the end.
struct Reading {
  std::vector<std::string> lines;
  std::vector<std::string> untouched;
  SystemError error;
};

Reading ReadPlainly(LineReader& reader) {
  Reading reading;
  std::string_view line;
  while (!reader.AtEnd() && reader.ReadLine(&line)) reading.lines.emplace_back(line);
  reading.error = reader.error();
  return reading;
}

Reading ReadInRuns(LineReader& reader, std::string_view line_end, bool tabs_in_indent = false) {
  Reading reading;
  LineRuns runs(reader, line_end, tabs_in_indent);
  LineRuns::Piece piece;
  while (runs.Next(&piece)) {
    if (piece.untouched == 0) {
      reading.lines.emplace_back(piece.bytes);
      continue;
    }
    std::string_view rest = piece.bytes;
    for (long i = 0; i < piece.untouched; ++i) {
      const std::size_t end = rest.find(line_end);
      EXPECT_NE(end, std::string_view::npos) << Printable(std::string(piece.bytes));
      reading.lines.emplace_back(rest.substr(0, end));
      reading.untouched.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + line_end.size());
    }
    EXPECT_TRUE(rest.empty()) << Printable(std::string(piece.bytes));
  }
  reading.error = reader.error();
  return reading;
}

TEST(LineRuns, CutTheLinesTheReaderCuts) {
  std::mt19937 random(64);
  long untouched = 0;
  for (int round = 0; round < 60; ++round) {
    const bool line_feeds_only = round % 4 == 3;
    const LineEnds mode = line_feeds_only ? LineEnds::kLineFeed : LineEnds::kDos;
    const std::string line_end = line_feeds_only ? "\n" : "\r\n";
    const std::string text = GeneratedText(random, 1 + random() % 800, line_feeds_only);
    MemorySource plain_source(text.data(), text.size());
    LineReader plain_reader(plain_source, mode);
    const Reading expected = ReadPlainly(plain_reader);
    for (std::size_t buffer : {std::size_t{16}, std::size_t{100}, std::size_t{4096},
                               LineReader::kDefaultBufferSize, std::size_t{0}}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", buffer " + std::to_string(buffer));
      MemorySource source(text.data(), text.size());
      // Buffer 0: the reader reads the text where it stands.
      std::unique_ptr<LineReader> reader = buffer == 0
                                               ? std::make_unique<LineReader>(text, mode)
                                               : std::make_unique<LineReader>(source, mode, buffer);
      const Reading read = ReadInRuns(*reader, line_end);
      ASSERT_EQ(read.lines, expected.lines);
      EXPECT_EQ(read.error.kind(), expected.error.kind());
      untouched += static_cast<long>(read.untouched.size());
    }
  }
  // Most of the ordinary lines came in runs.
  EXPECT_GT(untouched, 20000);
}

TEST(LineRuns, ARunHoldsOnlyLinesTheConverterPassesThroughUntouched) {
  std::mt19937 random(65);
  for (int round = 0; round < 30; ++round) {
    const std::string text = GeneratedText(random, 600, false);
    LineReader reader(text, LineEnds::kDos);
    const Reading read = ReadInRuns(reader, "\r\n");
    for (Abbreviations mode :
         {Abbreviations::kIgnore, Abbreviations::kReport, Abbreviations::kExpand}) {
      RecordingSink converted;
      RecordingSink passed;
      Converter converter(converted, ConverterOptions{mode});
      for (const std::string& line : read.untouched) {
        SCOPED_TRACE("«" + Printable(line) + "»");
        converter.ConvertLine(line);
        const std::string bytes = line + "\r\n";
        passed.WritePassedLines({bytes, 1, "\r\n", kPassThroughRow});
        ASSERT_EQ(converted.TakeAll(), passed.TakeAll());
      }
    }
  }
}

// Where the converter takes a tab for indent, a line with one there is
// converted by itself, never passed on in a run.
TEST(LineRuns, TabsInTheIndentKeepALineOutOfRuns) {
  std::mt19937 random(66);
  bool tab_seen = false;
  for (int round = 0; round < 30; ++round) {
    const std::string text = GeneratedText(random, 600, false);
    LineReader kept_reader(text, LineEnds::kDos);
    for (const std::string& line : ReadInRuns(kept_reader, "\r\n").untouched) {
      tab_seen |= line.find_first_not_of(' ') != std::string::npos &&
                  line[line.find_first_not_of(' ')] == '\t';
    }
    LineReader reader(text, LineEnds::kDos);
    const Reading read = ReadInRuns(reader, "\r\n", /*tabs_in_indent=*/true);
    for (TabIndent mode : {TabIndent::kReport, TabIndent::kTranslate}) {
      RecordingSink converted;
      RecordingSink passed;
      Converter converter(converted, ConverterOptions{Abbreviations::kReport, mode});
      for (const std::string& line : read.untouched) {
        SCOPED_TRACE("«" + Printable(line) + "»");
        const std::size_t statement = line.find_first_not_of(' ');
        ASSERT_TRUE(statement == std::string::npos || line[statement] != '\t');
        converter.ConvertLine(line);
        const std::string bytes = line + "\r\n";
        passed.WritePassedLines({bytes, 1, "\r\n", kPassThroughRow});
        ASSERT_EQ(converted.TakeAll(), passed.TakeAll());
      }
    }
  }
  // Without it, such lines do come in runs.
  EXPECT_TRUE(tab_seen);
}

// Which lines come in runs: the ones no rule can change, however they begin
// like one; a key, whole or shortened, sends its line to the converter.
TEST(LineRuns, LooksPastLookalikesOnly) {
  struct Case {
    const char* line;
    bool untouched;
  };
  const Case cases[] = {
      {"SET TALK OFF", true},
      {"   set exact on", true},
      {"SET BEL", true},
      {"SET X", true},
      {"x = DATE() + TIME()", true},
      {"IF TYPE(\"x\") = \"U\"", true},
      {"k = INKEY(0)", true},
      {"x = IF(a, 1, 2)", true},
      {"SET COLOR TO W", false},
      {"set colo to w", false},
      {"SET DELE ON", false},
      {"SET  COLOR TO W", false},
      {"SET PRINTER ON", false},
      {"SET PROC TO lib", false},
      {"x = IIF(a, 1, 2)", false},
      {"IF LASTKEY() = 27", false},
      {"x = SPACE(2) + STUFF(c, 1, 1, 'a')", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Lines behind it, so that the window holds all of its bytes and more.
    const std::string text = std::string(c.line) + "\r\n* after\r\n* and after\r\n";
    LineReader reader(text, LineEnds::kDos);
    const Reading read = ReadInRuns(reader, "\r\n");
    const bool untouched = !read.untouched.empty() && read.untouched.front() == c.line;
    EXPECT_EQ(untouched, c.untouched);
  }
}

// A statement that begins with a key of the table, whole, shortened to its
// first four characters or in lower case, sends its line to the converter,
// whatever stands around it in the marked bytes.
TEST(LineRuns, EveryKeyOfTheTableSendsItsLineToTheConverter) {
  for (const StatementKey* key = StatementKeysBegin(); key != StatementKeysEnd(); ++key) {
    std::string whole(key->key);
    std::string lower = whole;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    for (const std::string& statement : {whole, lower, whole.substr(0, 4), lower.substr(0, 4)}) {
      for (std::size_t indent : {0, 1, 3, 61, 62, 63}) {
        const std::string line = std::string(indent, ' ') + statement + " x";
        SCOPED_TRACE("«" + line + "»");
        const std::string text =
            "* before\r\n" + line + "\r\n" + std::string(200, '*') + "\r\n* after\r\n";
        LineReader reader(text, LineEnds::kDos);
        const Reading read = ReadInRuns(reader, "\r\n");
        for (const std::string& untouched : read.untouched) ASSERT_NE(untouched, line);
      }
    }
  }
}

// A line handed out to convert says whether a rewriting key can stand in it,
// exactly as the key places of its own bytes tell, however long it is and
// whatever the lines around it in the same 64 bytes hold. A reader that holds
// the whole text and lines shorter than the marked part of the window let
// every line come from the marks.
TEST(LineRuns, ALineToConvertKnowsWhetherAKeyCanStandInIt) {
  // Lines that go to the converter, with a key or without one; and pieces
  // that make a line long, with a key or without one.
  const char* const converted[] = {
      "USE cust", "SKIP",        "x = IIF(a, 1, 2)", "DO p WITH EOF()", "@ 1,1 GET x PICTURE 'X'",
      "SEEK k",   "x = SPACE(3)"};
  const char* const fillers[] = {
      "",        " xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
      " yy ff(", " pi",
      " ive",    " date(1) + type(x)"};
  std::mt19937 random(67);
  long keyless = 0;
  long keyed = 0;
  for (int round = 0; round < 40; ++round) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
      text += converted[random() % std::size(converted)];
      for (std::size_t n = random() % 6; n > 0; --n) text += fillers[random() % std::size(fillers)];
      text += "\r\n";
      if (random() % 3 == 0) text += "* a comment\r\n";
    }
    LineReader reader(text, LineEnds::kDos);
    LineRuns runs(reader, "\r\n");
    LineRuns::Piece piece;
    while (runs.Next(&piece)) {
      if (piece.untouched != 0) continue;
      // The bytes behind the line are its line end, as in the window.
      const std::string line = std::string(piece.bytes) + "\r\n";
      bool place = false;
      for (std::size_t at = 0; at < piece.bytes.size(); ++at) {
        place = place || RewriteKeyEndsAtPlainly(line, at);
      }
      ASSERT_EQ(piece.rewrite_keys, place) << Printable(std::string(piece.bytes));
      ++(place ? keyed : keyless);
    }
  }
  EXPECT_GT(keyless, 500);
  EXPECT_GT(keyed, 1000);
}

}  // namespace
}  // namespace prg2zarvo
