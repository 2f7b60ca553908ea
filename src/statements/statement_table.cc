#include "statements/statement_table.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "statements/colour.h"
#include "statements/compound.h"
#include "statements/lines_ahead.h"
#include "statements/tracking.h"
#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

enum class RowAction : std::uint8_t {
  kReplace,    // `text` in place of the first `old_key`, the rest of the line kept
  kFixedText,  // `text` in place of the whole line
  kPassThrough,
  kCloseDatabases,
  kCloseProcedure,
  kOpenProcedure,
  kMenuTo,
  kSelectArea,
  kSelectNamed,
  kSetMessage,
  kSetRelation,
  kTranslateColour,
  kCloseTable,
  kOpenTable,
};

// The carried text an action reads. The actions that set one set it from
// their own line alone.
constexpr CarriedText TextReadBy(RowAction action) {
  switch (action) {
    case RowAction::kCloseProcedure:
      return CarriedText::kProcedureStatement;
    case RowAction::kCloseTable:
      return CarriedText::kTableStatement;
    case RowAction::kReplace:
    case RowAction::kFixedText:
    case RowAction::kPassThrough:
    case RowAction::kCloseDatabases:
    case RowAction::kOpenProcedure:
    case RowAction::kMenuTo:
    case RowAction::kSelectArea:
    case RowAction::kSelectNamed:
    case RowAction::kSetMessage:
    case RowAction::kSetRelation:
    case RowAction::kTranslateColour:
    case RowAction::kOpenTable:
      break;
  }
  return CarriedText::kNone;
}

// The carried text an action sets. Each sets it from its own line alone and
// reads no other, so the texts after the line depend on nothing else.
constexpr CarriedText TextSetBy(RowAction action) {
  switch (action) {
    case RowAction::kOpenProcedure:
      return CarriedText::kProcedureStatement;
    case RowAction::kSelectArea:
    case RowAction::kSelectNamed:
    case RowAction::kOpenTable:
      return CarriedText::kTableStatement;
    case RowAction::kReplace:
    case RowAction::kFixedText:
    case RowAction::kPassThrough:
    case RowAction::kCloseDatabases:
    case RowAction::kCloseProcedure:
    case RowAction::kMenuTo:
    case RowAction::kSetMessage:
    case RowAction::kSetRelation:
    case RowAction::kTranslateColour:
    case RowAction::kCloseTable:
      break;
  }
  return CarriedText::kNone;
}

struct Row {
  RowTest test;
  std::string_view key;
  RowAction action;
  std::string_view old_key = {};
  std::string_view text = {};
  LineKind kind = LineKind::kStatement;
  Rule rule = Rule::kNone;
  // The words, blank-separated, that the key's last word is meant to begin
  // ("SET PRINT O" is ON and OFF): a line holding one of them whole is not a
  // keyword run on into a longer word.
  std::string_view meant_words = {};
};

using T = RowTest;
using A = RowAction;

// The rows that test a key, in the order they are tried. A key that ends in
// a blank matches only where that blank follows the keyword.
// clang-format off
constexpr Row kKeyedRows[] = {
    {T::kLeadingKeyword, "DO WHILE", A::kReplace, "DO WHILE", "WHILE"},
    {T::kLeadingKeyword, "ENDDO", A::kReplace, "ENDDO", "ENDWHILE"},
    {T::kLeadingKeyword, "DO CASE", A::kReplace, "DO CASE", "SWITCH"},
    {T::kLeadingKeyword, "ENDCASE", A::kReplace, "ENDCASE", "ENDSWITCH"},
    {T::kLeadingKeyword, "NEXT", A::kReplace, "NEXT", "ENDFOR"},
    {T::kLeadingKeyword, "CLEAR ALL", A::kReplace, "CLEAR ALL", "RESET"},
    {T::kLeadingKeyword, "CLEAR MEMORY", A::kReplace, "CLEAR MEMORY", "RESET MEMORY"},
    {T::kLeadingKeyword, "CLOSE DATABASES", A::kCloseDatabases},
    {T::kLeadingKeyword, "CLOSE PROCEDURE", A::kCloseProcedure},
    {T::kLeadingKeyword, "SET PROCEDURE TO ", A::kOpenProcedure},
    {T::kLeadingKeyword, "GOTO ", A::kReplace, "GOTO ", "GO "},
    {T::kLeadingKeyword, "MENU TO ", A::kMenuTo},
    {T::kLeadingKeyword, "PACK", A::kFixedText, {},
     "*!!! Zarvo Does Not Have Any Need For PACK statment",
     LineKind::kWarning, Rule::kPackRemoved},
    {T::kWholeLine, "RESTORE SCREEN", A::kFixedText, {}, "RESTORE SCREEN FROM tmp_scrn_buf"},
    {T::kWholeLine, "SAVE SCREEN", A::kFixedText, {}, "SAVE SCREEN tmp_scrn_buf"},
    {T::kLeadingKeyword, "SAVE SCREEN TO", A::kReplace, "SAVE SCREEN TO", "SAVE SCREEN"},
    {T::kOneCharacterSelect, "SELECT", A::kSelectArea},
    {T::kLeadingKeyword, "SELECT", A::kSelectNamed},
    {T::kLeadingKeyword, "SET BELL ", A::kReplace, "SET BELL ", "SET BEEP "},
    {T::kLeadingKeyword, "SET CONSOLE ", A::kReplace, "SET CONSOLE ", "SET DISPLAY "},
    // The suppress marker: the converter writes nothing for the line.
    {T::kLeadingKeyword, "SET DELETED ", A::kFixedText, {}, "-1",
     LineKind::kStatement, Rule::kSetDeletedRemoved},
    {T::kLeadingKeyword, "SET ESCAPE ", A::kReplace, "SET ESCAPE", "SET BREAK"},
    {T::kLeadingKeyword, "SET DEVICE TO PRINT", A::kReplace,
     "SET DEVICE TO PRINT", "SET OUTPUT TO PRINTER"},
    {T::kLeadingKeyword, "SET DEVICE TO SCREEN", A::kReplace,
     "SET DEVICE TO SCREEN", "SET OUTPUT TO SCREEN"},
    {T::kLeadingKeyword, "SET MARGIN TO", A::kReplace,
     "SET MARGIN TO", "SET PRINTER LEFT MARGIN TO"},
    {T::kLeadingKeyword, "SET MESSAGE TO ", A::kSetMessage},
    {T::kLeadingKeyword, "SET PRINT O", A::kReplace, "SET PRINT O", "SET PRINTER O",
     LineKind::kStatement, Rule::kNone, "ON OFF"},
    {T::kLeadingKeyword, "SET RELATION TO", A::kSetRelation},
    // The empty text: only the indent's blanks are written.
    {T::kLeadingKeyword, "SET SAFETY ", A::kFixedText, {}, "",
     LineKind::kBlanked, Rule::kSetSafetyRemoved},
    {T::kLeadingKeyword, "SET SCOREBOARD", A::kFixedText, {}, "",
     LineKind::kBlanked, Rule::kSetScoreboardRemoved},
    {T::kLeadingKeyword, "SET COLOR TO", A::kTranslateColour},
    {T::kWholeLine, "USE", A::kCloseTable},
    {T::kLeadingKeyword, "USE", A::kOpenTable},
    {T::kLeadingKeyword, "ZAP", A::kFixedText, {}, "*!!! Zarvo Does Not Use ZAP statment",
     LineKind::kWarning, Rule::kZapRemoved},
};
// clang-format on

constexpr std::size_t kKeyedRowCount = sizeof(kKeyedRows) / sizeof(kKeyedRows[0]);
constexpr std::size_t kRowCount = kKeyedRowCount + 1;
// A StatementRow holds a row's place, counted from 1, in one byte, and so
// do the dispatch lists below.
static_assert(kRowCount < 256, "a row's place fits in one byte");

constexpr bool EveryKeyedRowHasAKey() {
  for (const Row& row : kKeyedRows) {
    if (row.key.empty() || row.test == RowTest::kAlways) return false;
  }
  return true;
}
static_assert(EveryKeyedRowHasAKey(), "the pass-through row comes only after the keyed rows");

// The keyed rows followed by the one that takes every line.
constexpr std::array<Row, kRowCount> AllRows() {
  std::array<Row, kRowCount> rows{};
  for (std::size_t i = 0; i < kKeyedRowCount; ++i) rows[i] = kKeyedRows[i];
  rows[kKeyedRowCount] = {RowTest::kAlways, {}, RowAction::kPassThrough};
  return rows;
}

constexpr std::array<Row, kRowCount> kRows = AllRows();
constexpr std::size_t kPassThroughIndex = kKeyedRowCount;

constexpr StatementRow RowAt(std::size_t index) { return static_cast<StatementRow>(index + 1); }
constexpr std::size_t IndexOf(StatementRow row) { return static_cast<std::size_t>(row) - 1; }

// The start of a line, upper-cased one character at a time as a key is
// compared with it: most keys tried differ from the line within a character
// or two, so upper-casing the whole prefix first cost more than the tests.
struct UpperPrefix {
  std::string_view line;
  // The first characters already known to match any key tested.
  std::size_t known = 0;

  explicit UpperPrefix(std::string_view text, std::size_t known_to_match = 0)
      : line(text), known(known_to_match) {}
  bool StartsWith(std::string_view key) const {
    if (key.size() > line.size()) return false;
    for (std::size_t i = known; i < key.size(); ++i) {
      if (UpperChar(line[i]) != key[i]) return false;
    }
    return true;
  }
};

bool RowMatches(const Row& row, std::string_view line, const UpperPrefix& upper) {
  switch (row.test) {
    case RowTest::kLeadingKeyword:
      return upper.StartsWith(row.key);
    case RowTest::kWholeLine:
      return Trim(line) == row.key;
    case RowTest::kOneCharacterSelect:
      // The key stands at the start, so what follows its first occurrence is
      // everything behind its length.
      return upper.StartsWith(row.key) && Trim(line.substr(row.key.size())).size() == 1;
    case RowTest::kAlways:
      return true;
  }
  return false;
}

// The same tests written out plainly on a full upper-cased copy, for the
// row-by-row reference.
bool RowMatchesPlainly(const Row& row, std::string_view line) {
  switch (row.test) {
    case RowTest::kLeadingKeyword:
      return FindUpperPlainly(line, row.key) == 1;
    case RowTest::kWholeLine:
      return TrimRight(TrimLeft(line)) == row.key;
    case RowTest::kOneCharacterSelect:
      return FindUpperPlainly(line, row.key) == 1 &&
             TrimRight(TrimLeft(After(line, row.key))).size() == 1;
    case RowTest::kAlways:
      return true;
  }
  return false;
}

OutputKind Perform(const Row& row, StatementRow id, std::string_view line, std::size_t indent,
                   TableState& state, OutputSink& sink, std::string& output_statement) {
  const LinesAhead ahead(sink, indent, id);
  switch (row.action) {
    case RowAction::kReplace:
      // The old key lies at the start of the line: the replacement, then
      // everything behind the key as written.
      output_statement.assign(row.text).append(line.substr(row.old_key.size()));
      return {row.kind, row.rule};
    case RowAction::kFixedText:
      output_statement.assign(row.text);
      return {row.kind, row.rule};
    case RowAction::kPassThrough:
      output_statement.assign(line);
      return {};
    case RowAction::kCloseDatabases:
      return CloseDatabases(line, ahead, output_statement);
    case RowAction::kCloseProcedure:
      return CloseProcedure(state, ahead, output_statement);
    case RowAction::kOpenProcedure:
      return OpenProcedure(line, state, output_statement);
    case RowAction::kMenuTo:
      return MenuTo(line, ahead, output_statement);
    case RowAction::kSelectArea:
      return SelectArea(line, state, output_statement);
    case RowAction::kSelectNamed:
      return SelectNamed(line, state, output_statement);
    case RowAction::kSetMessage:
      return SetMessage(line, output_statement);
    case RowAction::kSetRelation:
      return SetRelation(line, ahead, output_statement);
    case RowAction::kTranslateColour:
      return TranslateColour(line, output_statement);
    case RowAction::kCloseTable:
      return CloseTable(state, ahead, output_statement);
    case RowAction::kOpenTable:
      return OpenTable(line, state, output_statement);
  }
  output_statement.assign(line);
  return {};
}

StatementResult PerformRow(std::size_t index, std::string_view line, std::size_t indent,
                           TableState& state, OutputSink& sink, std::string& output_statement) {
  const Row& row = kRows[index];
  const StatementRow id = RowAt(index);
  const OutputKind kind = Perform(row, id, line, indent, state, sink, output_statement);
  return {id, kind.kind, kind.rule, TextReadBy(row.action), TextSetBy(row.action)};
}

// Where, in a list of things kept by the first character they go with, the
// ones of a character stand. The lists stay small, so that they stay in the
// cache.
struct Span {
  std::uint8_t begin = 0;
  std::uint8_t count = 0;
};

// The rows whose key begins with a given character, in table order: a line
// can pass a row's test only when its first character, upper-cased, is the
// first character of the key; the whole-line tests ignore leading blanks, so
// a line that begins with a blank is not dispatched this way.
struct RowsByFirstCharacter {
  std::array<Span, 256> spans{};
  std::array<std::uint8_t, kKeyedRowCount> rows{};
};

constexpr RowsByFirstCharacter MakeRowsByFirstCharacter() {
  RowsByFirstCharacter lists;
  std::size_t count = 0;
  for (int c = 0; c < 256; ++c) {
    if (c >= 'a' && c <= 'z') continue;  // a lower-case letter goes with its upper case
    Span span{static_cast<std::uint8_t>(count), 0};
    for (std::size_t i = 0; i < kKeyedRowCount; ++i) {
      if (static_cast<unsigned char>(kRows[i].key[0]) == c) {
        lists.rows[count++] = static_cast<std::uint8_t>(i);
        ++span.count;
      }
    }
    lists.spans[static_cast<std::size_t>(c)] = span;
    if (c >= 'A' && c <= 'Z') lists.spans[static_cast<std::size_t>(c | 0x20)] = span;
  }
  return lists;
}

constexpr RowsByFirstCharacter kRowsByFirstCharacter = MakeRowsByFirstCharacter();

// Up to the first eight characters of each row's key as one little-endian
// word, and the mask of the bytes they fill. A line that does not start with
// them (upper-cased) fails the row's test: the leading-keyword tests compare
// the upper-cased start of the line with the key, and a line dispatched by
// its first character that equals a key with its end blanks trimmed starts
// with it. So one comparison rules out most rows, and only a row whose
// prefix matches is tested in full.
struct KeyPrefix {
  std::uint64_t word = 0;
  std::uint64_t mask = 0;
};

constexpr std::array<KeyPrefix, kRowCount> KeyPrefixes() {
  std::array<KeyPrefix, kRowCount> prefixes{};
  for (std::size_t i = 0; i < kRowCount; ++i) {
    const std::string_view key = kRows[i].key;
    for (std::size_t b = 0; b < key.size() && b < 8; ++b) {
      prefixes[i].word |= std::uint64_t{static_cast<unsigned char>(key[b])} << (8 * b);
      prefixes[i].mask |= std::uint64_t{0xff} << (8 * b);
    }
  }
  return prefixes;
}

constexpr std::array<KeyPrefix, kRowCount> kKeyPrefixes = KeyPrefixes();

constexpr int CountDistinctKeys() {
  int count = 0;
  for (std::size_t i = 0; i < kKeyedRowCount; ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i; ++j) seen = seen || kRows[j].key == kRows[i].key;
    if (!seen) ++count;
  }
  return count;
}

constexpr int kDistinctKeyCount = CountDistinctKeys();

constexpr std::array<StatementKey, kDistinctKeyCount> DistinctKeys() {
  std::array<StatementKey, kDistinctKeyCount> keys{};
  int count = 0;
  for (std::size_t i = 0; i < kKeyedRowCount; ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i; ++j) seen = seen || kRows[j].key == kRows[i].key;
    if (!seen) keys[count++] = {kRows[i].key};
  }
  return keys;
}

constexpr std::array<StatementKey, kDistinctKeyCount> kDistinctKeys = DistinctKeys();

// The first characters of a key that every statement passing its row's
// test, or starting a shortened form of it, begins with: a shortened word
// keeps at least four letters, and a shorter word stands whole.
constexpr std::size_t kKeyStartLength = 4;

// The distinct key starts, by the first character of the statement (in
// either case).
struct KeyStartsByFirstCharacter {
  std::array<Span, 256> spans{};
  std::array<KeyPrefix, kDistinctKeyCount> starts{};
};

constexpr KeyStartsByFirstCharacter MakeKeyStartsByFirstCharacter() {
  KeyStartsByFirstCharacter lists;
  std::size_t count = 0;
  for (int c = 0; c < 256; ++c) {
    if (c >= 'a' && c <= 'z') continue;  // a lower-case letter goes with its upper case
    Span span{static_cast<std::uint8_t>(count), 0};
    for (const StatementKey& key : kDistinctKeys) {
      if (static_cast<unsigned char>(key.key[0]) != c) continue;
      KeyPrefix start;
      for (std::size_t b = 0; b < key.key.size() && b < kKeyStartLength; ++b) {
        start.word |= std::uint64_t{static_cast<unsigned char>(key.key[b])} << (8 * b);
        start.mask |= std::uint64_t{0xff} << (8 * b);
      }
      bool seen = false;
      for (std::size_t i = span.begin; i < count; ++i) {
        seen = seen || (lists.starts[i].word == start.word && lists.starts[i].mask == start.mask);
      }
      if (seen) continue;
      lists.starts[count++] = start;
      ++span.count;
    }
    lists.spans[static_cast<std::size_t>(c)] = span;
    if (c >= 'A' && c <= 'Z') lists.spans[static_cast<std::size_t>(c | 0x20)] = span;
  }
  return lists;
}

constexpr KeyStartsByFirstCharacter kKeyStartsByFirstCharacter = MakeKeyStartsByFirstCharacter();

constexpr std::size_t ShortestKeyLength() {
  std::size_t shortest = kDistinctKeys[0].key.size();
  for (const StatementKey& key : kDistinctKeys) shortest = std::min(shortest, key.key.size());
  return shortest;
}
static_assert(ShortestKeyLength() >= 2, "a statement is ruled out by its first two characters");

// Which first and second characters keys begin with, as classes: a byte's
// class is the place of its letter (in either case) or character among the
// keys' first (or second) characters, from 1; 0 for every other byte. The
// pairs say, for each class of first character, which classes of second
// character follow it in some key.
struct KeyStartPairTables {
  std::array<std::uint8_t, 256> first_class{};
  std::array<std::uint8_t, 256> second_class{};
  std::array<std::uint32_t, 32> pairs{};
};

constexpr std::uint8_t ClassOf(std::array<std::uint8_t, 256>& classes, std::uint8_t& count,
                               char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (classes[u] == 0) {
    if (++count == 32) throw "more distinct key characters than a pair table holds";
    classes[u] = count;
    if (u >= 'A' && u <= 'Z') classes[u | 0x20] = count;
  }
  return classes[u];
}

constexpr KeyStartPairTables MakeKeyStartPairTables() {
  KeyStartPairTables tables;
  std::uint8_t firsts = 0;
  std::uint8_t seconds = 0;
  for (const StatementKey& key : kDistinctKeys) {
    const std::uint8_t first = ClassOf(tables.first_class, firsts, key.key[0]);
    const std::uint8_t second = ClassOf(tables.second_class, seconds, key.key[1]);
    tables.pairs[first] |= std::uint32_t{1} << second;
  }
  return tables;
}

constexpr KeyStartPairTables kKeyStartPairTables = MakeKeyStartPairTables();

// The key starts folded and put in buckets by a multiplicative hash of
// their first three characters, the multiplier found by trying odd ones in
// turn until starts that begin differently fall in different buckets.
namespace table_internal = statement_table_internal;

constexpr std::uint32_t kFold = 0x20202020;
constexpr std::uint32_t kFirstThree = 0xffffff;

constexpr table_internal::KeyStartBuckets MakeKeyStartBuckets() {
  static_assert(ShortestKeyLength() >= 3, "a key start's bucket is found by three characters");
  std::array<table_internal::KeyStartEntry, kDistinctKeyCount> starts{};
  std::size_t count = 0;
  for (const KeyPrefix& start : kKeyStartsByFirstCharacter.starts) {
    // Past the last start the list holds empty ones (mask 0).
    if (start.mask == 0) continue;
    const auto mask = static_cast<std::uint32_t>(start.mask);
    starts[count++] = {static_cast<std::uint32_t>(start.word) | (kFold & mask), mask};
  }
  const table_internal::KeyStartEntry none{1, 0};
  for (std::uint32_t multiplier = 0x9e3779b1u;; multiplier += 2) {
    if (multiplier == 0x9e3779b1u + 2 * 100000) throw "no multiplier keeps the key starts apart";
    table_internal::KeyStartBuckets table{};
    table.multiplier = multiplier;
    for (auto& bucket : table.buckets) bucket = {none, none};
    bool apart = true;
    for (std::size_t i = 0; i < count && apart; ++i) {
      const std::uint32_t first_three = starts[i].word & kFirstThree;
      auto& bucket =
          table.buckets[(first_three * multiplier) >> table_internal::kKeyStartBucketShift];
      if (bucket[0].mask == 0) {
        bucket[0] = starts[i];
      } else if (bucket[1].mask == 0 && (bucket[0].word & kFirstThree) == first_three) {
        bucket[1] = starts[i];
      } else {
        apart = false;
      }
    }
    if (apart) return table;
  }
}

constexpr std::array<std::uint32_t, table_internal::kMostSetWords> MakeSetKeyWordStarts() {
  std::array<std::uint32_t, table_internal::kMostSetWords> words{};
  std::size_t count = 0;
  for (const StatementKey& key : kDistinctKeys) {
    if (key.key.substr(0, 4) != "SET ") continue;
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      const char c = 4 + b < key.key.size() ? key.key[4 + b] : ' ';
      if (c == ' ') throw "a key's word behind SET has fewer than four characters";
      word |= std::uint32_t{static_cast<unsigned char>(c) | 0x20u} << (8 * b);
    }
    bool seen = false;
    for (std::size_t i = 0; i < count; ++i) seen = seen || words[i] == word;
    if (seen) continue;
    if (count == words.size()) throw "more words behind SET than the list holds";
    words[count++] = word;
  }
  return words;
}

// The index of the first row whose test passes on `line`. A line can pass a
// keyword test only when its first character starts the key, so only those
// rows are tried; a line that begins with a blank (which the converter never
// hands over) may still pass a whole-line test, so it tries every row.
std::size_t MatchingRowIndex(std::string_view line) {
  if (line.empty()) return kPassThroughIndex;
  if (line[0] != ' ') {
    const Span candidates = kRowsByFirstCharacter.spans[static_cast<unsigned char>(line[0])];
    // Most lines begin with a character that begins no key.
    if (candidates.count == 0) return kPassThroughIndex;
    // A row whose key prefix matches the line's first eight characters has
    // those characters matched already.
    const UpperPrefix upper(line, 8);
    const std::uint64_t word = UpperWord(line);
    for (std::size_t k = candidates.begin; k < candidates.begin + candidates.count; ++k) {
      const std::size_t row = kRowsByFirstCharacter.rows[k];
      if ((word & kKeyPrefixes[row].mask) != kKeyPrefixes[row].word) continue;
      if (RowMatches(kRows[row], line, upper)) return row;
    }
    return kPassThroughIndex;
  }
  const UpperPrefix upper(line);
  std::size_t index = 0;
  while (!RowMatches(kRows[index], line, upper)) ++index;
  return index;
}

constexpr std::array<StatementRow, kRowCount> EveryRow() {
  std::array<StatementRow, kRowCount> rows{};
  for (std::size_t i = 0; i < kRowCount; ++i) rows[i] = RowAt(i);
  return rows;
}

constexpr std::array<StatementRow, kRowCount> kEveryRow = EveryRow();

}  // namespace

const StatementRow kPassThroughRow = RowAt(kPassThroughIndex);

StatementRow MatchStatementRow(std::string_view line) { return RowAt(MatchingRowIndex(line)); }

namespace statement_table_internal {

const std::array<std::uint8_t, 256> kKeyFirstClass = kKeyStartPairTables.first_class;
const std::array<std::uint8_t, 256> kKeySecondClass = kKeyStartPairTables.second_class;
const std::array<std::uint32_t, 32> kKeyStartPairs = kKeyStartPairTables.pairs;
const KeyStartBuckets kKeyStartBuckets = MakeKeyStartBuckets();
const std::array<std::uint32_t, kMostSetWords> kSetKeyWordStarts = MakeSetKeyWordStarts();

bool MayBeginWithKeyStart(std::string_view statement) {
  const Span list = kKeyStartsByFirstCharacter.spans[static_cast<unsigned char>(statement[0])];
  // A key start is four characters at most.
  const std::uint64_t word = UpperWord(statement.substr(0, kKeyStartLength));
  for (std::size_t i = list.begin; i < list.begin + list.count; ++i) {
    const KeyPrefix& start = kKeyStartsByFirstCharacter.starts[i];
    if ((word & start.mask) == start.word) return true;
  }
  return false;
}

}  // namespace statement_table_internal

StatementResult PerformStatementRow(StatementRow row, std::string_view line, std::size_t indent,
                                    TableState& state, OutputSink& sink,
                                    std::string& output_statement) {
  return PerformRow(IndexOf(row), line, indent, state, sink, output_statement);
}

KeywordRunOn FindKeywordRunOn(StatementRow row, std::string_view line) {
  const Row& matched = kRows[IndexOf(row)];
  if (matched.test != RowTest::kLeadingKeyword && matched.test != RowTest::kOneCharacterSelect) {
    return {};
  }
  const std::string_view key = matched.key;
  if (key.back() == ' ' || line.size() <= key.size() || !ContinuesWord(line[key.size()])) {
    return {};
  }
  const std::size_t blank = key.rfind(' ');
  const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
  const std::string_view word =
      line.substr(start, key.size() - start + WordLength(line.substr(key.size())));
  std::string_view meant = matched.meant_words;
  while (!meant.empty()) {
    const std::size_t end = std::min(meant.find(' '), meant.size());
    const std::string_view whole = meant.substr(0, end);
    if (word.size() == whole.size() && UpperPrefix(word).StartsWith(whole)) return {};
    meant.remove_prefix(std::min(end + 1, meant.size()));
  }
  return {word, key};
}

RowDescription DescribeRow(StatementRow row) {
  const Row& described = kRows[IndexOf(row)];
  return {described.key, described.test};
}

const StatementRow* StatementRowsBegin() { return kEveryRow.data(); }
const StatementRow* StatementRowsEnd() { return kEveryRow.data() + kEveryRow.size(); }

const StatementKey* StatementKeysBegin() { return kDistinctKeys.data(); }
const StatementKey* StatementKeysEnd() { return kDistinctKeys.data() + kDistinctKeys.size(); }

StatementResult TranslateStatement(std::string_view line, std::size_t indent, TableState& state,
                                   OutputSink& sink, std::string& output_statement) {
  return PerformRow(MatchingRowIndex(line), line, indent, state, sink, output_statement);
}

StatementResult TranslateStatementRowByRow(std::string_view line, std::size_t indent,
                                           TableState& state, OutputSink& sink,
                                           std::string& output_statement) {
  for (std::size_t index = 0; index < kRowCount; ++index) {
    if (RowMatchesPlainly(kRows[index], line)) {
      return PerformRow(index, line, indent, state, sink, output_statement);
    }
  }
  return PerformRow(kPassThroughIndex, line, indent, state, sink, output_statement);
}

}  // namespace prg2zarvo
