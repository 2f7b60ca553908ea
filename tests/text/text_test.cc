#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

TEST(StringRules, Find) {
  EXPECT_EQ(Find("abcabc", "ca"), 3u);
  EXPECT_EQ(Find("ABC", "b"), 0u);
  EXPECT_EQ(Find("abc", ""), 1u);
  EXPECT_EQ(Find("", ""), 0u);
  EXPECT_EQ(Find("", "a"), 0u);
}

TEST(StringRules, UpperChangesOnlyAsciiLetters) {
  EXPECT_EQ(Upper("x = eof() + 1"), "X = EOF() + 1");
  const std::string accented(1, static_cast<char>(132));
  EXPECT_EQ(Upper(accented), accented);
  EXPECT_EQ(Upper(std::string("a\0z", 3)), std::string("A\0Z", 3));
}

TEST(StringRules, TrimAndParts) {
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimLeft("\ta"), "\ta");
  EXPECT_EQ(TrimRight("a\t"), "a\t");
  EXPECT_EQ(TrimLeft("   "), "");
  EXPECT_EQ(LeftPart("abc", 5), "abc");
  EXPECT_EQ(LeftPart("abc", 0), "");
  EXPECT_EQ(RightPart("abc", 2), "bc");
  EXPECT_EQ(MiddlePart("abc", 4, 1), "");
  EXPECT_EQ(MiddlePart("abc", 2, 5), "bc");
  EXPECT_EQ(Blanks(0), "");
  EXPECT_EQ(Blanks(3), "   ");
}

TEST(StringRules, NumberTextAndEquality) {
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(40), " 40");
  EXPECT_EQ(NumberText(-7), "-7");
  EXPECT_NE(std::string(""), std::string(" "));
  EXPECT_NE(std::string("USE "), std::string("USE"));
}

struct CutCase {
  const char* text;
  const char* key;
  const char* before;
  const char* after;
};

TEST(TextPrimitives, BeforeAndAfter) {
  const CutCase cases[] = {
      {"x = eof() + 1", "EOF()", "x = ", " + 1"},
      {"abc", "Z", "abc", ""},
      {"use center", "center", "use center", ""},  // lower-case keys never match
      {"abc", "", "", "abc"},
      {"", "", "", ""},
      {"x = EOF()", "EOF()", "x = ", ""},
      {"Eof() eof()", "EOF()", "", " eof()"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(std::string("text: ") + c.text + " key: " + c.key);
    EXPECT_EQ(Before(c.text, c.key), c.before);
    EXPECT_EQ(After(c.text, c.key), c.after);
  }
}

TEST(TextPrimitives, Joins) {
  EXPECT_EQ(ReplaceFirst("eof() .or. EOF()", "EOF()", "EOT()"), "EOT() .or. EOF()");
  EXPECT_EQ(ReplaceFirst("abc", "Z", "Y"), "abcY");
  EXPECT_EQ(DeleteFirst("RESTORE FROM m additive", "ADDITIVE"), "RESTORE FROM m ");
  EXPECT_EQ(DeleteFirst("abc", "Z"), "abc");
  EXPECT_EQ(InsertBefore("SET MESSAGE TO 24 center", "CENTER", "&&"),
            "SET MESSAGE TO 24 &&CENTER");
  EXPECT_EQ(InsertBefore("abc", "Z", "&&"), "abc&&Z");
}

TEST(TextPrimitives, ReplaceEachCountsWhenEveryCharacterIsTheKey) {
  struct Case {
    const char* text;
    char old_char;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"999", '9', "d", "3"},       {"9.9", '9', "d", "d.d"},
      {"!!!", '!', "u", "3u"},      {"XX", 'X', "x", "2x"},
      {"X9X", 'X', "x", "x9x"},     {"AN", 'A', "(ul)", "(ul)N"},
      {"aA", 'A', "(ul)", "a(ul)"}, {"", '9', "d", "0"},
      {"", 'X', "x", "0x"},         {"abc", 'Z', "z", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text: ") + c.text);
    EXPECT_EQ(ReplaceEach(c.text, c.old_char, c.replacement), c.expected);
  }
}

TEST(TextPrimitives, DeleteEveryAndStripLeading) {
  EXPECT_EQ(DeleteEvery("9,999,999", ','), "9999999");
  EXPECT_EQ(DeleteEvery("abc", '*'), "abc");
  EXPECT_EQ(StripLeading(",,5", ","), "5");
  EXPECT_EQ(StripLeading(", ,5", ","), " ,5");
  EXPECT_EQ(StripLeading("", ","), "");
  EXPECT_EQ(StripLeading("abab", "AB"), "bab");
  EXPECT_EQ(StripLeading("abc", ""), "");
}

// A megabyte of the key must not take quadratic time; these finish at once
// when the primitives are linear and would take minutes otherwise.
TEST(TextPrimitives, LinearOnAMegabyteOfTheKey) {
  const std::string commas(1 << 20, ',');
  EXPECT_EQ(StripLeading(commas + "5", ","), "5");
  EXPECT_EQ(DeleteEvery(commas, ','), "");
  const std::string nines(1 << 20, '9');
  EXPECT_EQ(ReplaceEach(nines, '9', "d"), std::to_string(1 << 20));
  EXPECT_EQ(ReplaceEach(nines + ".", '9', "d").size(), (1u << 20) + 1);
  EXPECT_EQ(Before(std::string(1 << 20, 'S') + "SET", "SET").size(), (1u << 20));
}

}  // namespace
}  // namespace prg2zarvo
