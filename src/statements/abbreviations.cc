#include "statements/abbreviations.h"

#include "statements/statement_table.h"
#include "text/text.h"

namespace prg2zarvo {

namespace {

constexpr std::size_t kShortestAbbreviation = 4;

bool EqualsUpper(std::string_view written, std::string_view upper_word) {
  if (written.size() != upper_word.size()) return false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (UpperChar(written[i]) != upper_word[i]) return false;
  }
  return true;
}

// Tries one key on the line. On success fills `abbreviation`.
bool MatchKey(std::string_view line, std::string_view key, Abbreviation& abbreviation) {
  const bool ends_in_blank = !key.empty() && key.back() == ' ';
  std::string_view words = ends_in_blank ? key.substr(0, key.size() - 1) : key;
  std::string full;
  std::size_t pos = 0;
  bool shortened = false;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view key_word = words.substr(0, blank);
    const bool last = blank == std::string_view::npos;
    words = last ? std::string_view() : words.substr(blank + 1);

    const std::size_t length = WordLength(line.substr(pos));
    if (length == 0) return false;
    const std::string_view written = line.substr(pos, length);
    if (EqualsUpper(written, key_word)) {
      full.append(key_word);
    } else if (key_word.size() > kShortestAbbreviation && length >= kShortestAbbreviation &&
               length < key_word.size() && EqualsUpper(written, key_word.substr(0, length))) {
      full.append(key_word);
      shortened = true;
    } else if (last && !ends_in_blank && length > key_word.size() &&
               EqualsUpper(written.substr(0, key_word.size()), key_word)) {
      // The table lets the last word of such a key start a longer word
      // ("SET PRINT O" takes ON and OFF); that word stays as written.
      full.append(Upper(written));
    } else {
      return false;
    }
    pos += length;
    if (!last) {
      if (pos >= line.size() || line[pos] != ' ') return false;
      full.push_back(' ');
      ++pos;
    }
  }
  if (!shortened) return false;
  abbreviation.length = pos;
  abbreviation.full = std::move(full);
  return !IsPassThrough(MatchStatementRow(ExpandAbbreviation(line, abbreviation)));
}

// Every key starts with a letter, and only a word of four letters or more,
// or one of the short words that begin keys, can start an abbreviation.
bool MayStartAbbreviation(std::string_view line) {
  const std::size_t length = WordLength(line);
  if (length >= kShortestAbbreviation) return true;
  const std::string_view word = line.substr(0, length);
  return EqualsUpper(word, "DO") || EqualsUpper(word, "SET");
}

// Every way MatchKey takes a key's first word (whole, cut to four letters or
// more, or starting a longer word) has the line begin with the first four
// characters of that word, or all of a shorter one, in any case.
bool BeginsLikeKey(std::string_view line, std::string_view key) {
  for (std::size_t i = 0; i < kShortestAbbreviation && i < key.size() && key[i] != ' '; ++i) {
    if (i >= line.size() || UpperChar(line[i]) != key[i]) return false;
  }
  return true;
}

}  // namespace

Abbreviation FindAbbreviation(std::string_view line) {
  Abbreviation abbreviation;
  if (!MayStartAbbreviation(line)) return abbreviation;
  const char first = UpperChar(line[0]);
  const StatementKey* const end = StatementKeysEnd();
  for (const StatementKey* key = StatementKeysBegin(); key != end; ++key) {
    if (key->key[0] != first || !BeginsLikeKey(line, key->key)) continue;
    if (MatchKey(line, key->key, abbreviation)) return abbreviation;
  }
  return Abbreviation{};
}

Abbreviation FindAbbreviationKeyByKey(std::string_view line) {
  Abbreviation abbreviation;
  for (const StatementKey* key = StatementKeysBegin(); key != StatementKeysEnd(); ++key) {
    if (MatchKey(line, key->key, abbreviation)) return abbreviation;
  }
  return Abbreviation{};
}

std::string ExpandAbbreviation(std::string_view line, const Abbreviation& abbreviation) {
  std::string expanded = abbreviation.full;
  expanded.append(line.substr(abbreviation.length));
  return expanded;
}

}  // namespace prg2zarvo
