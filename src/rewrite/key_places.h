// Where a key of the rewriting stages (the in-line rewrites and the PICTURE
// stage) can stand in a line, for a scan that marks a few characters in many
// lines at once instead of searching each line for every key.
//
// Every call key of the in-line rewrites ends in "(" behind F, Y or E
// (BOF( EOF( IIF( STUFF( LASTKEY( REPLICATE( SPACE(), the RESTORE FROM rewrite
// needs ADDITIVE, which holds IVE, and PICTURE begins with PI; all of them
// match in either letter case. A key place is where one of those pieces ends:
// a line without one is one that ApplyInlineRewrites leaves as it stands and
// in which HoldsPictureKeyword finds nothing.
#ifndef PRG2ZARVO_REWRITE_KEY_PLACES_H_
#define PRG2ZARVO_REWRITE_KEY_PLACES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {

// The characters whose marks the key places are made from, in this order.
enum RewriteKeyCharacter : std::size_t {
  kKeyParenthesis,
  kKeyF,
  kKeyY,
  kKeyE,
  kKeyP,
  kKeyI,
  kKeyV,
  kRewriteKeyCharacterCount,
};
inline constexpr std::array<WantedCharacter, kRewriteKeyCharacterCount> kRewriteKeyCharacters = {
    {{'(', 0}, {'f', 0x20}, {'y', 0x20}, {'e', 0x20}, {'p', 0x20}, {'i', 0x20}, {'v', 0x20}}};

// The key places in 64 bytes, from the marks of kRewriteKeyCharacters in
// them (`marks`, bit i for byte i) and in the 64 bytes ahead of them
// (`before`; zeros where nothing comes ahead): bit i is set when a piece of a
// key ends at byte i.
inline std::uint64_t RewriteKeyPlaces(const std::uint64_t* marks, const std::uint64_t* before) {
  // The marks moved on by one or two bytes, with what moves in from the
  // piece ahead.
  const auto next = [&](std::size_t k) { return (marks[k] << 1) | (before[k] >> 63); };
  const auto second_next = [&](std::size_t k) { return (marks[k] << 2) | (before[k] >> 62); };
  const std::uint64_t behind_call_letter = next(kKeyF) | next(kKeyY) | next(kKeyE);
  return (marks[kKeyParenthesis] & behind_call_letter) | (marks[kKeyI] & next(kKeyP)) |
         (marks[kKeyE] & next(kKeyV) & second_next(kKeyI));
}

// The same question for the byte at `at` of `text`, one byte at a time.
inline bool RewriteKeyEndsAtPlainly(std::string_view text, std::size_t at) {
  const auto upper = [&](std::size_t back) {
    return at >= back ? UpperChar(text[at - back]) : '\0';
  };
  switch (upper(0)) {
    case '(':
      return upper(1) == 'F' || upper(1) == 'Y' || upper(1) == 'E';
    case 'I':
      return upper(1) == 'P';
    case 'E':
      return upper(1) == 'V' && upper(2) == 'I';
    default:
      return false;
  }
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_REWRITE_KEY_PLACES_H_
