// Where a key of the rewriting stages (the in-line rewrites and the PICTURE
// stage) can stand in a line, for a scan that marks a few characters in many
// lines at once instead of searching each line for every key.
//
// Every call key of the in-line rewrites is a name and "(": BOF( and EOF(
// end in OF(, IIF( is itself, STUFF( ends in FF(, LASTKEY( in TKEY(,
// REPLICATE( in CATE( and SPACE( in ACE(; the RESTORE FROM rewrite needs
// ADDITIVE, which holds IVE, and PICTURE begins with PIC; all of them match
// in either letter case. A key place is where one of those pieces ends: a
// line without one is one that ApplyInlineRewrites leaves as it stands and
// in which HoldsPictureKeyword finds nothing. The pieces are long enough
// that the calls people write most that end like a key in a letter or two
// (IF( DATE( TYPE( TIME( INKEY( EMPTY( FILE() make no place.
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
  kKeyA,
  kKeyC,
  kKeyE,
  kKeyF,
  kKeyI,
  kKeyK,
  kKeyO,
  kKeyP,
  kKeyT,
  kKeyV,
  kKeyY,
  kRewriteKeyCharacterCount,
};
inline constexpr std::array<WantedCharacter, kRewriteKeyCharacterCount> kRewriteKeyCharacters = {
    {{'(', 0},
     {'a', 0x20},
     {'c', 0x20},
     {'e', 0x20},
     {'f', 0x20},
     {'i', 0x20},
     {'k', 0x20},
     {'o', 0x20},
     {'p', 0x20},
     {'t', 0x20},
     {'v', 0x20},
     {'y', 0x20}}};

// The key places in 64 bytes, from the marks of kRewriteKeyCharacters in
// them (`marks`, bit i for byte i) and in the 64 bytes ahead of them
// (`before`; zeros where nothing comes ahead): bit i is set when a piece of a
// key ends at byte i.
inline std::uint64_t RewriteKeyPlaces(const std::uint64_t* marks, const std::uint64_t* before) {
  // The marks of character k `n` bytes back (1 to 4), with what moves in
  // from the piece ahead.
  const auto back = [&](std::size_t k, unsigned n) {
    return (marks[k] << n) | (before[k] >> (64 - n));
  };
  const std::uint64_t behind_f = marks[kKeyParenthesis] & back(kKeyF, 1);
  const std::uint64_t behind_e = marks[kKeyParenthesis] & back(kKeyE, 1);
  const std::uint64_t of_ff_iif =
      behind_f & (back(kKeyO, 2) | back(kKeyF, 2) | (back(kKeyI, 2) & back(kKeyI, 3)));
  const std::uint64_t tkey =
      marks[kKeyParenthesis] & back(kKeyY, 1) & back(kKeyE, 2) & back(kKeyK, 3) & back(kKeyT, 4);
  const std::uint64_t cate_ace = behind_e & ((back(kKeyT, 2) & back(kKeyA, 3) & back(kKeyC, 4)) |
                                             (back(kKeyC, 2) & back(kKeyA, 3)));
  const std::uint64_t pic = marks[kKeyC] & back(kKeyI, 1) & back(kKeyP, 2);
  const std::uint64_t ive = marks[kKeyE] & back(kKeyV, 1) & back(kKeyI, 2);
  return of_ff_iif | tkey | cate_ace | pic | ive;
}

// The same question for the byte at `at` of `text`, one byte at a time.
inline bool RewriteKeyEndsAtPlainly(std::string_view text, std::size_t at) {
  static constexpr std::string_view kPieces[] = {"OF(",   "FF(",  "IIF(", "TKEY(",
                                                 "CATE(", "ACE(", "PIC",  "IVE"};
  for (std::string_view piece : kPieces) {
    if (at + 1 < piece.size()) continue;
    const std::size_t start = at + 1 - piece.size();
    bool same = true;
    for (std::size_t i = 0; i < piece.size(); ++i)
      same = same && UpperChar(text[start + i]) == piece[i];
    if (same) return true;
  }
  return false;
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_REWRITE_KEY_PLACES_H_
