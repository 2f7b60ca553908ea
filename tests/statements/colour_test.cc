/*
 * Checks how a SET COLOR TO line becomes SET COLOR 3 TO with a computed number, the source text
 * following behind "&&". The table goes through TranslateStatement, so it also covers the chosen
 * row and the reported rule, while the long case calls TranslateColour directly. Both calls hand
 * the new statement back in a string owned by the caller, and the table expects nothing to reach
 * the sink.
 */
#include "statements/colour.h"

#include <gtest/gtest.h>

#include <string>

#include "statements/statement_table.h"
#include "support/sinks.h"
#include "support/statement_rows.h"

namespace prg2zarvo {
namespace {

using test_support::CollectingSink;

// The expected output is compared in full, so doubled and trailing blanks in it count.
struct ColourCase {
  const char* line;  // without its indent
  const char* output;
  bool kept;  // the colour text is kept behind the changed keyword
};

// The number is written as foreground + background*16. GR gives 6, "+" adds 8 and B gives 1, so
// GR+/B becomes 14 + 1*16; a "*" in the foreground adds 128 as a term of its own. Letters behind
// the first slash count together, so W/B/R gets the background of RB, which is 5.
TEST(Colour, Translations) {
  // Behind "&&" comes the pair and, if the line goes on after it, a blank and that rest. The pair
  // is searched from the start of the line: for ",N/W" the pair is a single blank, first met
  // behind SET, which gives "&&", two blanks and "COLOR TO ,N/W".
  const ColourCase cases[] = {
      {"SET COLOR TO W/B", "SET COLOR 3 TO 7 + 1*16 && W/B", false},
      {"SET COLOR TO GR+/B", "SET COLOR 3 TO 14 + 1*16 && GR+/B", false},
      {"SET COLOR TO N/W", "SET COLOR 3 TO 0 + 7*16 && N/W", false},
      {"SET COLOR TO RB/W", "SET COLOR 3 TO 5 + 7*16 && RB/W", false},
      {"SET COLOR TO GR+/RB", "SET COLOR 3 TO 14 + 5*16 && GR+/RB", false},
      {"SET COLOR TO BW/GR", "SET COLOR 3 TO 8 + 6*16 && BW/GR", false},
      {"SET COLOR TO WW", "SET COLOR 3 TO 7 + 0*16 && WW", false},
      {"SET COLOR TO N/N", "SET COLOR 3 TO 0 + 0*16 && N/N", false},
      {"SET COLOR TO I", "SET COLOR 3 TO 0 + 7*16 && I", false},
      {"SET COLOR TO I/B", "SET COLOR 3 TO 0 + 1*16 && I/B", false},
      {"SET COLOR TO I/G", "SET COLOR 3 TO 0 + 9*16 && I/G", false},
      {"SET COLOR TO W/B/R", "SET COLOR 3 TO 7 + 5*16 && W/B/R", false},
      {"SET COLOR TO W*/B", "SET COLOR 3 TO 7 + 128 +  1*16 && W*/B", false},
      {"SET COLOR TO W+*/B", "SET COLOR 3 TO 15 + 128 +  1*16 && W+*/B", false},
      {"SET COLOR TO BG/N*", "SET COLOR 3 TO 3 + 0*16 && BG/N*", false},
      {"SET COLOR TO W/B,N/W", "SET COLOR 3 TO 7 + 1*16 && W/B ,N/W", false},
      {"SET COLOR TO W+/N, N/W", "SET COLOR 3 TO 15 + 0*16 && W+/N , N/W", false},
      {"set color to W/B", "SET COLOR 3 TO 7 + 1*16 && W/B", false},
      {"SET COLOR TO w/b", "SET COLOR 3 TO w/b", true},
      {"set color to w/b", "SET COLOR 3 TO w/b", true},
      {"SET COLOR TO &mcolor", "SET COLOR 3 TO &mcolor", true},
      {"SET COLOR TO W/B9", "SET COLOR 3 TO W/B9", true},
      {"SET COLOR TO W/B  ", "SET COLOR 3 TO 7 + 1*16 && W/B  ", false},
      {"SET COLOR TO W/B&&x", "SET COLOR 3 TO 7 + 1*16 && W/B&&x", false},
      {"SET COLOR TO W/B && white on blue", "SET COLOR 3 TO 7 + 1*16 && W/B && white on blue",
       false},
      {"SET COLOR TO W/B && White", "SET COLOR 3 TO 7 + 8*16 && W/B && White", false},
      {"SET COLOR TO W && Bright", "SET COLOR 3 TO 8 + 0*16 && W && Bright", false},
      {"SET COLOR TO W/B && white, blue", "SET COLOR 3 TO 7 + 1*16 && W/B && white , blue", false},
      {"SET COLOR TO W/B,N/W && comment", "SET COLOR 3 TO 7 + 1*16 && W/B ,N/W && comment", false},
      {"SET COLOR TO", "SET COLOR 3 TO 0 + 0*16 && SET COLOR TO", false},
      {"SET COLOR TO ,N/W", "SET COLOR 3 TO 0 + 0*16 &&  COLOR TO ,N/W", false},
      // The pair is found again in the line regardless of case.
      {"set color toR", "SET COLOR 3 TO 4 + 0*16 &&R  toR", false},
      {"SET COLOR TOW", "SET COLOR 3 TO 7 + 0*16 &&W", false},
      // Only the text ahead of the first "&&" is checked.
      {"SET COLOR TO W/B && (c) 9", "SET COLOR 3 TO 7 + 1*16 && W/B && (c) 9", false},
      {"SET COLOR TO W/B\t", "SET COLOR 3 TO W/B\t", true},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(std::string("line: «") + c.line + "»");
    TableState state;
    CollectingSink sink;
    std::string output;
    const StatementResult result = TranslateStatement(c.line, 2, state, sink, output);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(result.row, RowNamed("SET COLOR TO"));
    EXPECT_EQ(result.kind, LineKind::kStatement);
    // A kept colour still takes the same row and kind, so only the rule tells it from a translated
    // one.
    EXPECT_EQ(result.rule, c.kept ? Rule::kColourKept : Rule::kNone);
    EXPECT_TRUE(sink.TakeLines().empty());
  }
}

// A long run of colour letters costs one pass, and the pair found again at
// its own place carries nothing behind it.
TEST(Colour, LongSpecification) {
  // Repeated letters do not add up: the numbers stay those of W/B, 7 and 1.
  const std::string line =
      "SET COLOR TO " + std::string(100000, 'W') + "/" + std::string(100000, 'B') + ",N/W";
  std::string output;
  TranslateColour(line, output);
  EXPECT_EQ(output.substr(0, 26), "SET COLOR 3 TO 7 + 1*16 &&");
  EXPECT_EQ(output.substr(output.size() - 5), " ,N/W");
  // 26 bytes up to the end of "&&", 1 for the blank ahead of the pair, 100000 + 1 + 100000 for the
  // pair, and 5 for " ,N/W".
  EXPECT_EQ(output.size(), 26 + 1 + 200001 + 5u);
}

}  // namespace
}  // namespace prg2zarvo
