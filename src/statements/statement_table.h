// The ordered statement table: what is written for each source line.
#ifndef PRG2ZARVO_STATEMENTS_STATEMENT_TABLE_H_
#define PRG2ZARVO_STATEMENTS_STATEMENT_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rules/output_sink.h"
#include "statements/table_state.h"

namespace prg2zarvo {

// How the output statement was produced.
struct StatementResult {
  StatementRow row = StatementRow::kNone;  // the row whose test succeeded
  LineKind kind = LineKind::kStatement;    // what the output statement is
  Rule rule = Rule::kNone;                 // what to report about it
  CarriedText read = CarriedText::kNone;   // the carried text the row's action read
  // The carried text the row's action set, from the line alone (the table
  // statement also sets the table keyword); the action that reads a text
  // empties it, which is not counted here.
  CarriedText set = CarriedText::kNone;
};

// Tries the rows in order on `line` (the source line without its indent) and
// sets `output_statement`. Lines written ahead go through `sink` with `indent`
// as their blank count; the rows that track procedures and tables read and
// change `state`.
StatementResult TranslateStatement(std::string_view line, std::size_t indent, TableState& state,
                                   OutputSink& sink, std::string& output_statement);

// The row whose test succeeds first on `line`, without performing its
// action: nothing is written and no state changes.
StatementRow MatchStatementRow(std::string_view line);

namespace statement_table_internal {
// The classes of the keys' first and second characters and the pairs of
// classes that keys begin with (see row_dispatch.cc); and the test of
// the first four characters.
extern const std::array<std::uint8_t, 256> kKeyFirstClass;
extern const std::array<std::uint8_t, 256> kKeySecondClass;
extern const std::array<std::uint32_t, 32> kKeyStartPairs;
bool MayBeginWithKeyStart(std::string_view statement);

// The key starts, folded as MayBeginWithKeyStartFolded takes them, each with
// the mask of the bytes it fills; a place that holds none has mask 0 and
// word 1. They stand in buckets by their first three characters: the bucket
// is the top bits of the product of those three (as a word) with
// `multiplier`, and no two starts that begin differently share one.
struct KeyStartEntry {
  std::uint32_t word;
  std::uint32_t mask;
};
inline constexpr unsigned kKeyStartBucketShift = 26;
inline constexpr std::size_t kKeyStartBucketCount = std::size_t{1} << (32 - kKeyStartBucketShift);
struct KeyStartBuckets {
  std::uint32_t multiplier;
  std::array<std::array<KeyStartEntry, 2>, kKeyStartBucketCount> buckets;
};
extern const KeyStartBuckets kKeyStartBuckets;

// "SET " folded as MayBeginWithKeyStartFolded takes it, and the first four
// characters of the second word of every key that begins so, folded the
// same way (each of those words has four characters at least, which its
// shortened form keeps too); the places past the last hold 0, which no
// folded word is.
inline constexpr std::uint32_t kSetFolded = 's' | 'e' << 8 | 't' << 16 | ' ' << 24;
inline constexpr std::size_t kMostSetWords = 16;
extern const std::array<std::uint32_t, kMostSetWords> kSetKeyWordStarts;
}  // namespace statement_table_internal

// MayBeginWithKey, for a caller that looks at many statements in place, for
// a statement given by its first four bytes, each with bit 5 set (c | 0x20),
// the first in the lowest byte: the bytes behind a statement shorter than
// four characters are those of its line end and whatever follows it. The
// fold makes the two cases of a letter one; it also joins each other byte to
// the one that differs from it in bit 5 alone (a blank to NUL, a carriage
// return to "-"), and where such a byte stands in place of a key start's
// character the answer is true. So it is false only where MayBeginWithKey is
// false, and the same for statements of printable characters.
inline bool MayBeginWithKeyStartFolded(std::uint32_t folded_four) {
  namespace internal = statement_table_internal;
  // One bucket, without a branch.
  const internal::KeyStartBuckets& table = internal::kKeyStartBuckets;
  const std::array<internal::KeyStartEntry, 2>& bucket =
      table
          .buckets[((folded_four & 0xffffff) * table.multiplier) >> internal::kKeyStartBucketShift];
  const bool first = (folded_four & bucket[0].mask) == bucket[0].word;
  const bool second = (folded_four & bucket[1].mask) == bucket[1].word;
  return (static_cast<unsigned>(first) | static_cast<unsigned>(second)) != 0;
}

// For a statement whose first four bytes fold to "SET ", given the next four
// folded the same way (c | 0x20, the first in the lowest byte): false when
// no key that begins with SET goes on so, whole or shortened, so that the
// statement takes the pass-through row and holds no shortened keyword. A
// second blank after SET is taken to go on with a key.
inline bool MayGoOnAfterSetFolded(std::uint32_t folded_four) {
  namespace internal = statement_table_internal;
  bool may = (folded_four & 0xff) == ' ';
  for (std::uint32_t word : internal::kSetKeyWordStarts) may |= folded_four == word;
  return may;
}

// False when `statement` (a line without its indent) begins with no key of
// the table, whole or shortened: the first four characters of every key (all
// of a shorter key) differ from its first characters, in either letter case.
// Such a statement takes the pass-through row, and FindAbbreviation finds no
// shortened keyword in it.
inline bool MayBeginWithKey(std::string_view statement);

// False when no key of the table begins with these two characters in either
// letter case: then MayBeginWithKey is false for every statement that begins
// with them.
inline bool MayBeginWithKeyPair(char first, char second) {
  namespace internal = statement_table_internal;
  const std::uint32_t seconds =
      internal::kKeyStartPairs[internal::kKeyFirstClass[static_cast<unsigned char>(first)]];
  return (seconds >> internal::kKeySecondClass[static_cast<unsigned char>(second)] & 1) != 0;
}

inline bool MayBeginWithKey(std::string_view statement) {
  // Every key is longer than one character, so one look at the first two
  // rules out most statements.
  return statement.size() >= 2 && MayBeginWithKeyPair(statement[0], statement[1]) &&
         statement_table_internal::MayBeginWithKeyStart(statement);
}

// Performs the action of `row` (as MatchStatementRow gives it for `line`) as
// TranslateStatement does.
StatementResult PerformStatementRow(StatementRow row, std::string_view line, std::size_t indent,
                                    TableState& state, OutputSink& sink,
                                    std::string& output_statement);

// For a row whose action writes its own text in place of the key at the
// start of the line and keeps the rest of the line behind it, writing
// nothing ahead and reading and setting no carried text: the two parts of
// the output statement PerformStatementRow makes for `line`, and the result
// it gives. `found` false for the other rows.
struct ReplacedStatement {
  bool found = false;
  std::string_view head;
  std::string_view rest;
  StatementResult result;
};
ReplacedStatement ReplaceStatementKey(StatementRow row, std::string_view line);

// A key that a line's word runs on past: the line starts with the key, but
// the key's last word is only the start of a longer word of the line.
struct KeywordRunOn {
  // That word as written, from where the key's last word starts ("PRINTER",
  // "next_char"); empty when the key ends where the line's word does.
  std::string_view word;
  std::string_view key;  // the row's key ("SET DEVICE TO PRINT", "NEXT")

  bool found() const { return !word.empty(); }
};

// Whether the key of `row`, a row whose test passed on `line`, ends inside
// a word of the line: the character behind the key goes on a word (a letter,
// a digit or an underscore). A key that ends in a blank, a whole-line key and
// a key followed by one of the whole words its row means it to begin (ON and
// OFF behind "SET PRINT O") never do.
KeywordRunOn FindKeywordRunOn(StatementRow row, std::string_view line);

// The row that passes every line through unchanged. It comes after every
// keyed row, so it is the row of every line that no keyed row takes.
extern const StatementRow kPassThroughRow;
inline bool IsPassThrough(StatementRow row) { return row == kPassThroughRow; }

// How a row tests a line.
enum class RowTest : std::uint8_t {
  // The key at the start of an upper-cased copy of the line.
  kLeadingKeyword,
  // The line without blanks at its ends equals the key, case included.
  kWholeLine,
  // A SELECT line whose operand, without blanks at its ends, is one character.
  kOneCharacterSelect,
  kAlways,  // the pass-through row
};

// What a row is: its key (empty for the pass-through row) and its test.
struct RowDescription {
  std::string_view key;
  RowTest test;
};
RowDescription DescribeRow(StatementRow row);

// The rows, in the order they are tried.
const StatementRow* StatementRowsBegin();
const StatementRow* StatementRowsEnd();

// A key of the table.
struct StatementKey {
  std::string_view key;  // upper case; may end in a blank
};

// The distinct keys of the rows that test a keyword, in the order of the rows.
const StatementKey* StatementKeysBegin();
const StatementKey* StatementKeysEnd();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_STATEMENT_TABLE_H_
