/*
 * Checks the string primitives on small literal cases, with edge inputs such as empty texts, empty
 * keys and texts made only of the key, and then on a megabyte of key characters. Search positions
 * count from 1, which leaves 0 to mean no match.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

TEST(StringRules, Find) {
  EXPECT_EQ(Find("abcabc", "ca"), 3u);
  EXPECT_EQ(Find("ABC", "b"), 0u);
  // An empty key matches at position 1 of a non-empty text, but an empty text gives 0 even for an
  // empty key.
  EXPECT_EQ(Find("abc", ""), 1u);
  EXPECT_EQ(Find("", ""), 0u);
  EXPECT_EQ(Find("", "a"), 0u);
}

TEST(StringRules, UpperChangesOnlyAsciiLetters) {
  EXPECT_EQ(Upper("x = eof() + 1"), "X = EOF() + 1");
  const std::string accented(1, static_cast<char>(132));
  EXPECT_EQ(Upper(accented), accented);
  // The explicit length 3 carries the NUL and the letter after it; a plain literal would end at
  // the NUL.
  EXPECT_EQ(Upper(std::string("a\0z", 3)), std::string("A\0Z", 3));
}

TEST(StringRules, Trim) {
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  // Only blanks are trimmed, so a tab stays at either end.
  EXPECT_EQ(TrimLeft("\ta"), "\ta");
  EXPECT_EQ(TrimRight("a\t"), "a\t");
  EXPECT_EQ(TrimLeft("   "), "");
}

TEST(StringRules, NumberTextAndEquality) {
  // A number that is not negative gets a blank where the minus sign would stand.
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
  // The key is sought in the upper-cased text, yet both pieces keep their original case. Without a
  // match the whole text counts as before and nothing as after.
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

// A text made only of the key becomes its count and a suffix: "!!!" with "u" gives "3u", but "999"
// with "d" gives plain "3". An empty text counts as zero such keys. One other character is enough
// to get one-for-one replacement, as in "9.9" to "d.d".
TEST(TextPrimitives, ReplaceEachCountsWhenEveryCharacterIsTheKey) {
  struct Case {
    const char* text;
    char old_char;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"999", '9', "d", "3"},       {"9.9", '9', "d", "d.d"}, {"!!!", '!', "u", "3u"},
      {"XX", 'X', "x", "2x"},       {"X9X", 'X', "x", "x9x"}, {"AN", 'A', "(ul)", "(ul)N"},
      {"aA", 'A', "(ul)", "a(ul)"}, {"", '9', "d", "0"},      {"", 'X', "x", "0x"},
      {"abc", 'Z', "z", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text: ") + c.text);
    EXPECT_EQ(ReplaceEach(c.text, c.old_char, c.replacement), c.expected);
  }
}

TEST(TextPrimitives, DeleteEvery) {
  EXPECT_EQ(DeleteEvery("9,999,999", ','), "9999999");
  EXPECT_EQ(DeleteEvery("abc", '*'), "abc");
}

// A megabyte of the key must not take quadratic time; these finish at once
// when the primitives are linear and would take minutes otherwise.
TEST(TextPrimitives, LinearOnAMegabyteOfTheKey) {
  const std::string commas(1 << 20, ',');
  EXPECT_EQ(DeleteEvery(commas, ','), "");
  const std::string nines(1 << 20, '9');
  EXPECT_EQ(ReplaceEach(nines, '9', "d"), std::to_string(1 << 20));
  // The final period ends the all-key case, so each nine becomes one "d" and the length stays 2^20
  // + 1.
  EXPECT_EQ(ReplaceEach(nines + ".", '9', "d").size(), (1u << 20) + 1);
  EXPECT_EQ(Before(std::string(1 << 20, 'S') + "SET", "SET").size(), (1u << 20));
}

}  // namespace
}  // namespace prg2zarvo
