// Lines made to be slow: each runs once through the rewriting stages, which
// finishes at once when every step is linear in the line's length.
#include <gtest/gtest.h>

#include <string>

#include "rewrite/inline_rewrites.h"
#include "rewrite/picture.h"
#include "rules/output_sink.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

// 1048576 bytes, the number that the expected PICTURE templates below spell out as a count.
constexpr std::size_t kMegabyte = 1 << 20;

using test_support::DiscardingSink;

// The texts are built at run time, so the case owns them as strings. The short name stands for the
// line in failure traces.
struct LongLineCase {
  const char* name;
  std::string line;
  std::string expected;
};

TEST(RewritingStages, MegabyteLines) {
  const std::string nines(kMegabyte, '9');
  const std::string bangs(kMegabyte, '!');
  const std::string commas(kMegabyte, ',');
  const std::string blanks(kMegabyte, ' ');
  const std::string parens(kMegabyte, '(');
  // Most lines repeat one character that a step has to count, skip or search past. The last case
  // has near misses of "LASTKEY() = 27" behind 131072 filler characters, and only its first
  // LASTKEY() changes.
  const LongLineCase cases[] = {
      {"nines", "@ 1,1 GET n PICTURE '" + nines + "'", "@ 1,1 GET n PICTURE '1048576' "},
      {"bangs", "@ 1,1 GET s PICTURE '" + bangs + "'", "@ 1,1 GET s PICTURE '1048576u' "},
      {"decimals", "@ 1,1 GET n PICTURE '" + nines + "." + nines + "'",
       "@ 1,1 GET n PICTURE '1048576.1048576' "},
      {"grouped nines", "@ 1,1 GET n PICTURE '" + nines + commas + "'",
       "@ 1,1 GET n PICTURE '1048576' OPTION ',+' "},
      {"blanks behind PICTURE", "@ 1,1 GET n PICTURE" + blanks, "@ 1,1 GET n PICTURE" + blanks},
      {"commas behind REPLICATE(", "? REPLICATE(" + commas, "?  * "},
      {"commas ahead of the count", "? REPLICATE('-'" + commas + "5)", "? '-' * 5"},
      {"blanks", blanks, blanks},
      {"blanks behind SPACE(", "x = SPACE(" + blanks + ")", "x = ' ' * " + blanks},
      {"parentheses", parens, parens},
      {"repeated keys", std::string(kMegabyte / 8, 'x') + "LASTKEY() = 2LASTKEY() = 2",
       std::string(kMegabyte / 8, 'x') + "READKEY() = 2LASTKEY() = 2"},
  };
  for (const LongLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = c.line;
    DiscardingSink sink;
    ApplyInlineRewrites(line);
    TranslatePicture(line, sink);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both megabyte strings on a
    // failure.
    EXPECT_TRUE(line == c.expected);
    // None of these templates calls for a warning, so a line in the sink means one was misread.
    EXPECT_EQ(sink.lines(), 0);
  }
}

}  // namespace
}  // namespace prg2zarvo
