// Where a key of the rewriting stages (the in-line rewrites and the PICTURE
// stage) can stand in a line, for a scan that marks a few characters in many
// lines at once instead of searching each line for every key.
//
// Every call key of the in-line rewrites is a name and "(": BOF( and EOF(
// end in OF(, IIF( is itself, STUFF( ends in FF(, LASTKEY( in TKEY(,
// REPLICATE( in CATE( and SPACE( in ACE(; the RESTORE FROM rewrite needs
// ADDITIVE, which holds IVE, and PICTURE begins with PIC; all of them match
// in either letter case. A key place is where one of those pieces ends (for
// PIC, at its I, with a C behind it or the end of the text): a line without
// one is one that ApplyInlineRewrites leaves as it stands and in which
// HoldsPictureKeyword finds nothing. The pieces are long enough that the
// calls people write most that end like a key in a letter or two (IF( DATE(
// TYPE( TIME( INKEY( EMPTY( FILE() make no place.
//
// The places are found in two steps: the marks of a few characters give
// the candidates (a "(" behind F, Y or E, an I behind P, IVE) for 64 bytes
// at once, and the bytes around each candidate, which are few, tell.
#ifndef PRG2ZARVO_REWRITE_KEY_PLACES_H_
#define PRG2ZARVO_REWRITE_KEY_PLACES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {

// The characters whose marks the candidates are made from, in this order.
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

// The candidates in 64 bytes, from the marks of kRewriteKeyCharacters in
// them (`marks`, bit i for byte i) and in the 64 bytes ahead of them
// (`before`; zeros where nothing comes ahead): every key place is one.
inline std::uint64_t RewriteKeyCandidates(const std::uint64_t* marks, const std::uint64_t* before) {
  // The marks moved on by one or two bytes, with what moves in from the
  // piece ahead.
  const auto next = [&](std::uint64_t bits, std::uint64_t bits_before) {
    return (bits << 1) | (bits_before >> 63);
  };
  const auto second_next = [&](std::size_t k) { return (marks[k] << 2) | (before[k] >> 62); };
  // The three letters a call key's "(" may stand behind are moved on together.
  const std::uint64_t behind_call_letter = next(marks[kKeyF] | marks[kKeyY] | marks[kKeyE],
                                                before[kKeyF] | before[kKeyY] | before[kKeyE]);
  return (marks[kKeyParenthesis] & behind_call_letter) |
         (marks[kKeyI] & next(marks[kKeyP], before[kKeyP])) |
         (marks[kKeyE] & next(marks[kKeyV], before[kKeyV]) & second_next(kKeyI));
}

namespace key_places_internal {

// RewriteKeyCandidateHolds for a candidate near an end of the text.
inline bool CandidateHoldsNearAnEnd(std::string_view text, std::size_t at) {
  const auto folded = [&](std::size_t back) {
    return at >= back ? static_cast<char>(text[at - back] | 0x20) : '\0';
  };
  switch (folded(0)) {
    case '(': {
      // Behind F, Y or E: the characters ahead of it tell which key it may end.
      const char c2 = folded(2);
      const char c3 = folded(3);
      switch (folded(1)) {
        case 'f':
          return c2 == 'o' || c2 == 'f' || (c2 == 'i' && c3 == 'i');
        case 'y':
          return c2 == 'e' && c3 == 'k' && folded(4) == 't';
        default:  // 'e'
          return (c2 == 't' && c3 == 'a' && folded(4) == 'c') || (c2 == 'c' && c3 == 'a');
      }
    }
    case 'i':
      // PI: PICTURE goes on with C.
      return at + 1 >= text.size() || (text[at + 1] | 0x20) == 'c';
    default:  // IVE
      return true;
  }
}

// A piece of a key as the bytes of a little-endian word that holds the
// four bytes ahead of a candidate, the candidate and three behind it, each
// with bit 5 set (c | 0x20): its bytes and their mask.
struct FoldedPiece {
  std::uint64_t word;
  std::uint64_t mask;
};
constexpr FoldedPiece MakeFoldedPiece(std::string_view piece, std::size_t candidate) {
  FoldedPiece folded{0, 0};
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const std::size_t byte = 4 - candidate + i;
    folded.word |= std::uint64_t{static_cast<unsigned char>(piece[i]) | 0x20u} << (8 * byte);
    folded.mask |= std::uint64_t{0xff} << (8 * byte);
  }
  return folded;
}
// Each piece with the place of its candidate in it.
inline constexpr FoldedPiece kFoldedPieces[] = {
    MakeFoldedPiece("of(", 2),   MakeFoldedPiece("ff(", 2),   MakeFoldedPiece("iif(", 3),
    MakeFoldedPiece("tkey(", 4), MakeFoldedPiece("cate(", 4), MakeFoldedPiece("ace(", 3),
    MakeFoldedPiece("pic", 1),   MakeFoldedPiece("ive", 2),
};

}  // namespace key_places_internal

// Whether the candidate at `at` of `text` is a key place; the bytes ahead of
// `text` belong to no line of it. One word of the bytes around it, compared
// with every piece without a branch, tells.
inline bool RewriteKeyCandidateHolds(std::string_view text, std::size_t at) {
  namespace internal = key_places_internal;
  if (at < 4 || text.size() - at < 4) return internal::CandidateHoldsNearAnEnd(text, at);
  std::uint64_t word = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&word, text.data() + at - 4, sizeof word);
#else
  for (std::size_t b = 0; b < 8; ++b) {
    word |= std::uint64_t{static_cast<unsigned char>(text[at - 4 + b])} << (8 * b);
  }
#endif
  word |= 0x2020202020202020ull;
  bool holds = false;
  for (const internal::FoldedPiece& piece : internal::kFoldedPieces) {
    holds |= (word & piece.mask) == piece.word;
  }
  return holds;
}

// The key places in 64 bytes from the candidates' marks, for bytes that
// stand at `base` on in `text`.
inline std::uint64_t RewriteKeyPlaces(const std::uint64_t* marks, const std::uint64_t* before,
                                      std::string_view text, std::size_t base) {
  std::uint64_t places = RewriteKeyCandidates(marks, before);
  for (std::uint64_t c = places; c != 0; c &= c - 1) {
    const std::uint64_t lowest = c & (0 - c);
    const bool holds =
        RewriteKeyCandidateHolds(text, base + static_cast<std::size_t>(__builtin_ctzll(c)));
    places &= ~(lowest & (std::uint64_t{0} - static_cast<std::uint64_t>(!holds)));
  }
  return places;
}

// Whether a key place is at `at` of `text`, one byte at a time.
inline bool RewriteKeyEndsAtPlainly(std::string_view text, std::size_t at) {
  const auto upper = [&](std::size_t back) {
    return at >= back ? UpperChar(text[at - back]) : '\0';
  };
  const auto ends_with = [&](std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (upper(piece.size() - 1 - i) != piece[i]) return false;
    }
    return true;
  };
  for (std::string_view piece : {"OF(", "FF(", "IIF(", "TKEY(", "CATE(", "ACE(", "IVE"}) {
    if (ends_with(piece)) return true;
  }
  return ends_with("PI") && (at + 1 == text.size() || UpperChar(text[at + 1]) == 'C');
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_REWRITE_KEY_PLACES_H_
