/*
 * Checks ApplyInlineRewrites, which edits a line in place, in two ways. A table pins the exact
 * result for chosen lines, and a random test compares the result with PlainRewrites, a slow model
 * of the same rewrites. The model runs one key after another on the same string, so each step sees
 * what the earlier ones left, and the order of its steps is part of the expected behaviour. A
 * change to a rewrite must be made in both places and in the table.
 */
#include "rewrite/inline_rewrites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace prg2zarvo {
namespace {

struct RewriteCase {
  const char* line;
  const char* expected;
};

// Matching is by text alone, so a key inside a longer word, a comment or a quoted string is
// rewritten too. A second occurrence stays, except that LASTKEY() has two rewrites: in the line
// with = 27 and = 13, the longer key takes the first call and the plain key takes the next.
TEST(InlineRewrites, RewritesFirstOccurrenceOfEachKey) {
  const RewriteCase cases[] = {
      {"IF BOF()", "IF BOT()"},
      {"DO WHILE .NOT. eof()", "DO WHILE .NOT. EOT()"},
      {"x = IIf(a > b, a, b)", "x = IF(a > b, a, b)"},
      {"IF LASTKEY() = 27", "IF READKEY() = 271"},
      {"k = LastKey()", "k = READKEY()"},
      {"? REPLICATE('-', 40) + 'x'", "? '-' * 40 + 'x'"},
      {"RESTORE FROM vars ADDITIVE", "RESTORE FROM vars "},
      {"x = SPACE(10) + y", "x = ' ' * 10 + y"},
      {"x = STUFF(s, 2, 1, 'a')", "x = REPLACE(s, 2, 1, 'a')"},
      {"   ? iif(x, 1, 2)", "   ? IF(x, 1, 2)"},
      {"? EOF(), EOF()", "? EOT(), EOF()"},
      {"? REPLICATE('-', 5) + REPLICATE('=', 5)", "? '-' * 5 + REPLICATE('=', 5)"},
      {"* stops at EOF()", "* stops at EOT()"},
      {"? 'at bof()'", "? 'at BOT()'"},
      {"IF LASTKEY() = 27 .OR. LASTKEY() = 13", "IF READKEY() = 271 .OR. READKEY() = 13"},
      {"LASTKEY()=27", "READKEY()=27"},
      {"LASTKEY() = 270", "READKEY() = 2710"},
      {"MYSPACE(3)", "MY' ' * 3"},
      {"? replicate(cBar, nLen) + x", "? cBar * nLen + x"},
      {"x = REPLICATE(c)", "x = c) * "},
      {"REPLICATE(F(a,b), 3)", "F(a * b, 3)"},
      {"? REPLICATE('-', LEN(t)) + 'a'", "? '-' * LEN(t) + 'a'"},
      {"? REPLICATE('-',, 5)", "? '-' * 5"},
      {"? REPLICATE('-', , 5)", "? '-' * 5"},
      {"? REPLICATE('-', 5", "? '-' * 5"},
      {"? REPLICATE('-', 5 )", "? '-' * 5 "},
      {"REPLICATE( '-' , 3)", " '-'  * 3"},
      {"x = SPACE( 5 )", "x = ' ' *  5 "},
      {"x = SPACE(n", "x = ' ' * n"},
      {"REPLICATE(SPACE(1), 3)", "' ' * 1 * 3"},
      {"RESTORE FROM vars", "RESTORE FROM vars"},
      {"restore from mem additive", "restore from mem "},
      {"* ADDITIVE with RESTORE FROM", "*  with RESTORE FROM"},
      {"RESTORE FROM a ADDITIVE ADDITIVE", "RESTORE FROM a  ADDITIVE"},
      {"RESTORE  FROM vars ADDITIVE", "RESTORE  FROM vars ADDITIVE"},
      {"? x = stuff(iif(eof(), a, b), 1, 1, space(2))",
       "? x = REPLACE(IF(EOT(), a, b), 1, 1, ' ' * 2)"},
      // A rewrite can join the text around its key into a later key.
      {"RESTORE FROM m SPAADDITIVECE(3)", "RESTORE FROM m ' ' * 3"},
      {"RESTORE FROM ADDIREPLICATE(TIVE", "RESTORE FROM  * "},
      {"? STUREPLICATE(FF(, 2)", "? REPLACE( * 2"},
      {"DO WHILE .T.", "DO WHILE .T."},
      {"? (a + b) * c", "? (a + b) * c"},
      {"", ""},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    ApplyInlineRewrites(line);
    EXPECT_EQ(line, c.expected);
  }
}

// Before(text, key) + replacement + After(text, key); `replacement` at the
// end when the key is absent.
std::string ReplaceFirst(std::string_view text, std::string_view key,
                         std::string_view replacement) {
  return std::string(Before(text, key)).append(replacement).append(After(text, key));
}

// `text` without the commas at its start.
std::string_view StripLeadingCommas(std::string_view text) {
  // find_first_not_of gives npos for an empty or all-comma text. Capping it at the size makes
  // substr return an empty view instead of throwing.
  return text.substr(std::min(text.find_first_not_of(','), text.size()));
}

// The rewrites as plain successive searches and joins of whole texts, without
// the gates and in-place cuts of the real stage.
std::string PlainRewrites(std::string line) {
  // Find counts from 1 and gives 0 for an absent key. The line is captured by reference, so each
  // call searches its current text; only the searched copy is upper-cased.
  const auto holds = [&line](std::string_view key) { return Find(Upper(line), key) > 0; };
  if (holds("BOF()")) line = ReplaceFirst(line, "BOF()", "BOT()");
  if (holds("EOF()")) line = ReplaceFirst(line, "EOF()", "EOT()");
  if (holds("IIF(")) line = ReplaceFirst(line, "IIF(", "IF(");
  // The longer key has to go first: after the plain LASTKEY() rewrite this text would read
  // READKEY() = 27 and never become 271.
  if (holds("LASTKEY() = 27")) line = ReplaceFirst(line, "LASTKEY() = 27", "READKEY() = 271");
  if (holds("LASTKEY()")) line = ReplaceFirst(line, "LASTKEY()", "READKEY()");
  if (holds("REPLICATE(")) {
    const std::string head(Before(line, "REPLICATE("));
    const std::string rest(After(line, "REPLICATE("));
    // Without a comma the first argument is everything to the end of the line, and the count and
    // tail are empty: REPLICATE(c) gives "c) * ".
    const std::string first(Before(rest, ","));
    const std::string remainder(After(rest, ","));
    // Blanks are trimmed on both sides of the comma strip. For REPLICATE('-', , 5) the text " , 5"
    // becomes ", 5", then " 5", and the second trim below leaves "5".
    const std::string count(StripLeadingCommas(TrimLeft(Before(remainder, ")"))));
    const std::string tail(After(remainder, ")"));
    line = head + first + " * " + std::string(TrimLeft(count)) + tail;
  }
  // The two keys may stand in either order. Only the word is cut, and its neighbours close up,
  // which can form a SPACE( or STUFF( for the steps below.
  if (holds("RESTORE FROM") && holds("ADDITIVE")) line = ReplaceFirst(line, "ADDITIVE", "");
  // Running after REPLICATE( lets this step reach a nested call: REPLICATE(SPACE(1), 3) is first
  // SPACE(1) * 3, then ' ' * 1 * 3.
  if (holds("SPACE(")) {
    const std::string head(Before(line, "SPACE("));
    const std::string rest(After(line, "SPACE("));
    const std::string count(Before(rest, ")"));
    const std::string tail(After(rest, ")"));
    line = head + "' ' * " + count + tail;
  }
  if (holds("STUFF(")) line = ReplaceFirst(line, "STUFF(", "REPLACE(");
  return line;
}

TEST(InlineRewrites, AgreesWithPlainRewritesOnGeneratedLines) {
  // Keys, halves of keys, and the characters the splitting rules look at.
  const std::vector<std::string> pieces = {
      "BOF()",      "EOF()",
      "IIF(",       "LASTKEY() = 27",
      "LASTKEY()",  "LASTKEY()=27",
      "REPLICATE(", "SPACE(",
      "STUFF(",     "RESTORE FROM",
      "ADDITIVE",   "ADDI",
      "TIVE",       "SPA",
      "CE(",        "REPLI",
      "CATE(",      "STU",
      "FF(",        "BO",
      "F()",        "EO",
      "LASTKEY",    "() = 2",
      "7",          "I",
      "IF(",        ",",
      ",",          " ",
      "  ",         "(",
      ")",          ")",
      "'-'",        "x",
      "3",          "V",
      "e",          "y",
      "f",          "\t",
      "\x84",       "* ",
      "&&",
  };
  // A rewrite that cuts text out of the line can join what stood on either
  // side of the cut into a key for a later rewrite: keys with such a cut
  // inside them.
  const std::vector<std::string> keys = {"BOF()",          "EOF()",      "IIF(",
                                         "LASTKEY() = 27", "REPLICATE(", "RESTORE FROM",
                                         "ADDITIVE",       "SPACE(",     "STUFF("};
  // ADDITIVE is cut only when RESTORE FROM is also on the line. REPLICATE( joins its two sides
  // because the first argument follows the head directly: SPAREPLICATE(CE( becomes "SPACE( * ".
  const std::vector<std::string> cuts = {"ADDITIVE", "REPLICATE(", "REPLICATE(,)"};
  // The fixed seed makes a failing line come up again on the next run with the same standard
  // library.
  std::mt19937 random(20240517);
  std::uniform_int_distribution<std::size_t> piece_count(0, 12);
  std::uniform_int_distribution<std::size_t> pick_piece(0, pieces.size() - 1);
  std::uniform_int_distribution<std::size_t> pick_key(0, keys.size() - 1);
  std::uniform_int_distribution<std::size_t> pick_cut(0, cuts.size() - 1);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int n = 0; n < 50000; ++n) {
    std::string line;
    for (std::size_t k = piece_count(random); k > 0; --k) {
      std::string piece;
      if (coin(random) == 0) {
        piece = keys[pick_key(random)];
        // The range leaves out both ends, so the cut always splits the key. This needs keys of at
        // least two characters.
        std::uniform_int_distribution<std::size_t> inner(1, piece.size() - 1);
        piece.insert(inner(random), cuts[pick_cut(random)]);
      } else {
        piece = pieces[pick_piece(random)];
      }
      for (char c : piece) {
        // Mix the letter case, as source programs do.
        line.push_back(coin(random) == 0 && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
      }
    }
    std::string rewritten = line;
    ApplyInlineRewrites(rewritten);
    // Stops at the first difference, so one bad rewrite does not report thousands of lines.
    ASSERT_EQ(rewritten, PlainRewrites(line)) << "line: " << line;
  }
}

}  // namespace
}  // namespace prg2zarvo
