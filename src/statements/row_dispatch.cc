#include "statements/row_dispatch.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "statements/statement_table.h"
#include "statements/table_rows.h"
#include "text/byte_scan.h"

namespace prg2zarvo {
namespace table_rows {
namespace {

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

}  // namespace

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

}  // namespace table_rows

namespace statement_table_internal {

using table_rows::KeyPrefix;
using table_rows::kKeyStartLength;
using table_rows::kKeyStartPairTables;
using table_rows::kKeyStartsByFirstCharacter;
using table_rows::MakeKeyStartBuckets;
using table_rows::MakeSetKeyWordStarts;
using table_rows::Span;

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

const StatementKey* StatementKeysBegin() { return table_rows::kDistinctKeys.data(); }
const StatementKey* StatementKeysEnd() {
  return table_rows::kDistinctKeys.data() + table_rows::kDistinctKeys.size();
}

}  // namespace prg2zarvo
