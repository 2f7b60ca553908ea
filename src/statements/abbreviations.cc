#include "statements/abbreviations.h"

#include <array>
#include <vector>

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

// Walks the words of `key` along the line: the length of the line's words
// that the key's words take, or 0 when they take none. `shortened` tells
// whether a word was cut short; with `full`, the key's words written in full
// are appended to it.
std::size_t FitKey(std::string_view line, std::string_view key, bool& shortened,
                   std::string* full) {
  const bool ends_in_blank = !key.empty() && key.back() == ' ';
  std::string_view words = ends_in_blank ? key.substr(0, key.size() - 1) : key;
  std::size_t pos = 0;
  shortened = false;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view key_word = words.substr(0, blank);
    const bool last = blank == std::string_view::npos;
    words = last ? std::string_view() : words.substr(blank + 1);

    const std::size_t length = WordLength(line.substr(pos));
    if (length == 0) return 0;
    const std::string_view written = line.substr(pos, length);
    if (EqualsUpper(written, key_word)) {
      if (full != nullptr) full->append(key_word);
    } else if (key_word.size() > kShortestAbbreviation && length >= kShortestAbbreviation &&
               length < key_word.size() && EqualsUpper(written, key_word.substr(0, length))) {
      if (full != nullptr) full->append(key_word);
      shortened = true;
    } else if (last && !ends_in_blank && length > key_word.size() &&
               EqualsUpper(written.substr(0, key_word.size()), key_word)) {
      // The table lets the last word of such a key start a longer word
      // ("SET PRINT O" takes ON and OFF); that word stays as written.
      if (full != nullptr) full->append(Upper(written));
    } else {
      return 0;
    }
    pos += length;
    if (!last) {
      if (pos >= line.size() || line[pos] != ' ') return 0;
      if (full != nullptr) full->push_back(' ');
      ++pos;
    }
  }
  return pos;
}

// Tries one key on the line. On success fills `abbreviation`. The words are
// walked once without writing the full form, which most keys tried never
// need, and once more to write it.
bool MatchKey(std::string_view line, std::string_view key, Abbreviation& abbreviation) {
  bool shortened = false;
  if (FitKey(line, key, shortened, nullptr) == 0 || !shortened) return false;
  std::string full;
  abbreviation.length = FitKey(line, key, shortened, &full);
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

// The keys by their first character (in either case), each character's in
// the order of the table: a line is tried only with the keys it can begin.
class KeysByFirstCharacter {
 public:
  struct Key {
    std::string_view key;
    // The first character of the key's second word; 0 for a key of one
    // word. Every way FitKey takes a word has the line's word begin with
    // the key word's first character, behind the line's first word and a
    // blank.
    char second_word_start;
  };

  KeysByFirstCharacter() {
    for (int c = 0; c < 256; ++c) {
      begin_[c] = keys_.size();
      for (const StatementKey* key = StatementKeysBegin(); key != StatementKeysEnd(); ++key) {
        if (UpperChar(static_cast<char>(c)) != key->key[0]) continue;
        const std::size_t blank = key->key.find(' ');
        const bool one_word = blank == std::string_view::npos || blank + 1 == key->key.size();
        keys_.push_back({key->key, one_word ? '\0' : key->key[blank + 1]});
      }
    }
    begin_[256] = keys_.size();
  }
  const Key* begin(char c) const { return keys_.data() + begin_[static_cast<unsigned char>(c)]; }
  const Key* end(char c) const { return keys_.data() + begin_[static_cast<unsigned char>(c) + 1]; }

 private:
  std::array<std::size_t, 257> begin_;
  std::vector<Key> keys_;
};

}  // namespace

Abbreviation FindAbbreviation(std::string_view line) {
  Abbreviation abbreviation;
  if (!MayStartAbbreviation(line)) return abbreviation;
  static const KeysByFirstCharacter kKeys;
  // The character that begins the line's second word, if a blank follows
  // its first.
  const std::size_t first_word = WordLength(line);
  const char second_word_start = first_word + 1 < line.size() && line[first_word] == ' '
                                     ? UpperChar(line[first_word + 1])
                                     : '\0';
  for (const auto* key = kKeys.begin(line[0]); key != kKeys.end(line[0]); ++key) {
    if (key->second_word_start != '\0' && key->second_word_start != second_word_start) continue;
    if (!BeginsLikeKey(line, key->key)) continue;
    if (MatchKey(line, key->key, abbreviation)) return abbreviation;
  }
  return Abbreviation{};
}

bool MatchShortenedKey(std::string_view line, std::string_view key, Abbreviation& abbreviation) {
  return MatchKey(line, key, abbreviation);
}

std::string ExpandAbbreviation(std::string_view line, const Abbreviation& abbreviation) {
  std::string expanded = abbreviation.full;
  expanded.append(line.substr(abbreviation.length));
  return expanded;
}

}  // namespace prg2zarvo
