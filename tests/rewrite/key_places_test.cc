// The key places, made from marks many bytes at a time, against the plain
// test of each byte; and what they promise: a line without one is one that
// neither rewriting stage changes.
#include "rewrite/key_places.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rewrite/inline_rewrites.h"
#include "rewrite/picture.h"
#include "support/printable.h"
#include "text/block_marks.h"

namespace prg2zarvo {
namespace {

using test_support::Printable;

// Pieces of keys, whole and nearly whole, in both cases, and filler.
const char* const kFragments[] = {
    "(",
    "F(",
    "f(",
    "Y(",
    "E(",
    "e(",
    "BOF(",
    "EOF()",
    "IIF(",
    "iif (",
    "LASTKEY",
    "LASTKEY() = 27",
    "REPLICATE(",
    "SPACE (",
    "STUFF(",
    "PI",
    "pi",
    "Pi",
    "P I",
    "PICTURE",
    "picture",
    "PICT",
    "IVE",
    "ive",
    "I VE",
    "IV",
    "VE",
    "ADDITIVE",
    "RESTORE FROM ",
    "x",
    " ",
    "\t",
    "\xc9",
    "D(",
    "P",
    // Calls that end like a key in a letter or two, and the letters the
    // longer pieces are made of.
    "IF(",
    "if(",
    "DATE(",
    "TYPE(",
    "TIME(",
    "INKEY(",
    "KEY(",
    "tkey(",
    "EMPTY(",
    "ATE(",
    "CATE(",
    "cAtE(",
    "ACE(",
    "OF(",
    "FF(",
    "PIC",
    "pIc",
    "A",
    "C",
    "K",
    "O",
    "T",
};

std::string RandomText(std::mt19937& random, std::size_t fragments) {
  std::string text;
  for (std::size_t i = 0; i < fragments; ++i) text += kFragments[random() % std::size(kFragments)];
  return text;
}

TEST(RewriteKeyPlaces, MarkWhereThePlainTestFindsAKeyPieceEnding) {
  std::mt19937 random(77);
  for (int round = 0; round < 300; ++round) {
    std::string text = RandomText(random, 1 + random() % 80);
    text.resize((text.size() + kMarkedPieceBytes - 1) / kMarkedPieceBytes * kMarkedPieceBytes, 'x');
    const std::size_t pieces = text.size() / kMarkedPieceBytes;
    std::vector<PieceMarks<kRewriteKeyCharacterCount>> marks(pieces);
    MarkCharactersPlainly<kRewriteKeyCharacters>(text.data(), pieces, marks.data());
    const PieceMarks<kRewriteKeyCharacterCount> none{};
    for (std::size_t j = 0; j < pieces; ++j) {
      const std::uint64_t places = RewriteKeyPlaces(
          marks[j].data(), j > 0 ? marks[j - 1].data() : none.data(), text, j * kMarkedPieceBytes);
      for (std::size_t i = 0; i < kMarkedPieceBytes; ++i) {
        const std::size_t at = j * kMarkedPieceBytes + i;
        ASSERT_EQ((places >> i & 1) != 0, RewriteKeyEndsAtPlainly(text, at))
            << "at " << at << " in \"" << Printable(text) << "\"";
      }
    }
  }
}

TEST(RewriteKeyPlaces, ALineWithoutOneIsLeftAsItStands) {
  std::mt19937 random(78);
  int without = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string line = RandomText(random, 1 + random() % 6);
    bool place = false;
    for (std::size_t at = 0; at < line.size(); ++at)
      place = place || RewriteKeyEndsAtPlainly(line, at);
    if (place) continue;
    ++without;
    std::string rewritten = line;
    ApplyInlineRewrites(rewritten);
    ASSERT_EQ(rewritten, line) << Printable(line);
    ASSERT_FALSE(HoldsPictureKeyword(line)) << Printable(line);
  }
  // The fragments make many lines of both kinds.
  EXPECT_GT(without, 2000);
}

// The calls people write most that end like a key in a letter or two make no
// key place, so that their lines are copied as they stand; the keys' own
// calls do.
TEST(RewriteKeyPlaces, LookalikeCallsMakeNone) {
  struct Case {
    const char* line;
    bool place;
  };
  const Case cases[] = {
      {"x = IF(a > 0, 1, 2)", false},
      {"d = DATE()", false},
      {"IF TYPE(\"x\") = \"U\"", false},
      {"t = TIME()", false},
      {"k = INKEY(0)", false},
      {"IF EMPTY(mname)", false},
      {"IF FILE(\"x.ntx\")", false},
      {"n = YEAR(mdate) + DAY(mdate)", false},
      {"mpieces = 1", false},
      {"x = IIF(a > 0, 1, 2)", true},
      {"DO WHILE .NOT. eof()", true},
      {"IF BOF()", true},
      {"k = LastKey()", true},
      {"? REPLICATE('-', 9)", true},
      {"x = SPACE(3)", true},
      {"c = STUFF(c, 1, 1, 'a')", true},
      {"@ 1,1 GET x picture '9'", true},
      {"RESTORE FROM f ADDITIVE", true},
  };
  for (const Case& c : cases) {
    const std::string_view line = c.line;
    bool place = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
      place = place || RewriteKeyEndsAtPlainly(line, at);
    }
    EXPECT_EQ(place, c.place) << c.line;
  }
}

}  // namespace
}  // namespace prg2zarvo
