// The scans that look at a text many bytes at a time: the case-blind key
// search, the tests that let the rewriting stages pass over ordinary lines
// without searching them for every key, the line reader's search for line
// ends, the indent count and the statement table's first word. Each has a
// plain twin (its name followed by "Plainly") that gives the same answer one
// byte at a time; the twin is the reference the fast scan is tested against.
// FindUpper's, compiled on its own, is kept with the tests.
// The marks of many characters over a whole block are in text/block_marks.h.
#ifndef PRG2ZARVO_TEXT_BYTE_SCAN_H_
#define PRG2ZARVO_TEXT_BYTE_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prg2zarvo {

// Position of `key` in Upper(text), as Find gives it, without building the
// copy (sixteen places at a time where the processor allows it); `key` is
// upper case or holds no letter (a key with a lower-case letter is never
// found).
std::size_t FindUpper(std::string_view text, std::string_view key);

// A character to look for: c matches when (c | fold) == wanted. A fold of
// 0x20 with a lower-case `wanted` finds that letter in either case; a fold of
// 0 finds `wanted` exactly.
struct WantedCharacter {
  char wanted;
  char fold;

  bool Matches(char c) const { return (c | fold) == wanted; }
};

namespace byte_scan_internal {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline std::uint64_t Spread(char c) { return kOnes * static_cast<unsigned char>(c); }

// Eight characters at a time: after the fold and the xor, a byte of the word
// is zero exactly where its character matched. This marks the high bit of
// every zero byte; a byte above a zero one may be marked too (the borrow runs
// upwards), so the lowest mark is always a true match and "no mark" means "no
// match" in all eight bytes.
inline std::uint64_t MatchMarks(const char* at, std::uint64_t fold, std::uint64_t wanted) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  const std::uint64_t x = (word | fold) ^ wanted;
  return (x - kOnes) & ~x & kHighs;
}

}  // namespace byte_scan_internal

// Bit 0 of the result is set when `text` holds a character that matches `a`,
// bit 1 when it holds one that matches `b`; one pass answers both.
inline unsigned HeldCharactersPlainly(std::string_view text, WantedCharacter a, WantedCharacter b) {
  unsigned held = 0;
  for (char c : text) {
    if (a.Matches(c)) held |= 1;
    if (b.Matches(c)) held |= 2;
  }
  return held;
}

inline unsigned HeldCharacters(std::string_view text, WantedCharacter a, WantedCharacter b) {
  using byte_scan_internal::MatchMarks;
  using byte_scan_internal::Spread;
  const std::size_t size = text.size();
  const char* const data = text.data();
  if (size < 8) {
    unsigned held = 0;
    for (std::size_t i = 0; i < size; ++i) {
      if ((data[i] | a.fold) == a.wanted) held |= 1;
      if ((data[i] | b.fold) == b.wanted) held |= 2;
    }
    return held;
  }
#if defined(__SSE2__)
  if (size >= 16) {
    // Sixteen characters at a time; the last step ends at the end of the
    // text and may overlap the one before it, which does no harm to a
    // yes-or-no question.
    const __m128i fold_a = _mm_set1_epi8(a.fold), wanted_a = _mm_set1_epi8(a.wanted);
    const __m128i fold_b = _mm_set1_epi8(b.fold), wanted_b = _mm_set1_epi8(b.wanted);
    __m128i hits_a = _mm_setzero_si128(), hits_b = _mm_setzero_si128();
    const char* const last = data + size - 16;
    for (const char* at = data;; at += 16) {
      if (at > last) at = last;
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      hits_a = _mm_or_si128(hits_a, _mm_cmpeq_epi8(_mm_or_si128(x, fold_a), wanted_a));
      hits_b = _mm_or_si128(hits_b, _mm_cmpeq_epi8(_mm_or_si128(x, fold_b), wanted_b));
      if (at == last) break;
    }
    return (_mm_movemask_epi8(hits_a) != 0 ? 1u : 0u) | (_mm_movemask_epi8(hits_b) != 0 ? 2u : 0u);
  }
#endif
  // The last word ends at the end of the text and may overlap the one before
  // it, which does no harm to a yes-or-no question.
  const std::uint64_t fold_a = Spread(a.fold), wanted_a = Spread(a.wanted);
  const std::uint64_t fold_b = Spread(b.fold), wanted_b = Spread(b.wanted);
  std::uint64_t marks_a = 0, marks_b = 0;
  const char* const last = data + size - 8;
  for (const char* at = data;; at += 8) {
    if (at > last) at = last;
    marks_a |= MatchMarks(at, fold_a, wanted_a);
    marks_b |= MatchMarks(at, fold_b, wanted_b);
    if (at == last) break;
  }
  return (marks_a != 0 ? 1u : 0u) | (marks_b != 0 ? 2u : 0u);
}

// Index of the first character at or after `from` that matches `c`;
// text.size() when there is none.
inline std::size_t FindCharacterPlainly(std::string_view text, std::size_t from,
                                        WantedCharacter c) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (c.Matches(text[at])) return at;
  }
  return text.size();
}

inline std::size_t FindCharacter(std::string_view text, std::size_t from, WantedCharacter c) {
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i fold16 = _mm_set1_epi8(c.fold);
  const __m128i wanted16 = _mm_set1_epi8(c.wanted);
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(x, fold16), wanted16));
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The first character of a word is its lowest byte.
  const std::uint64_t fold = byte_scan_internal::Spread(c.fold);
  const std::uint64_t wanted = byte_scan_internal::Spread(c.wanted);
  for (; at + 8 <= text.size(); at += 8) {
    const std::uint64_t marks = byte_scan_internal::MatchMarks(text.data() + at, fold, wanted);
    if (marks != 0) return at + static_cast<std::size_t>(__builtin_ctzll(marks) / 8);
  }
#endif
  for (; at < text.size(); ++at) {
    if ((text[at] | c.fold) == c.wanted) return at;
  }
  return text.size();
}

// Calls `at(i)` for the index i of every character of `text` that matches
// `c`, in order.
template <typename F>
void ForEachMatchPlainly(std::string_view text, WantedCharacter c, F&& at) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (c.Matches(text[i])) at(i);
  }
}

template <typename F>
void ForEachMatch(std::string_view text, WantedCharacter c, F&& at) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi8(c.fold);
  const __m128i wanted = _mm_set1_epi8(c.wanted);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    for (unsigned mask = static_cast<unsigned>(
             _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(x, fold), wanted)));
         mask != 0; mask &= mask - 1) {
      at(i + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
  }
#endif
  for (; i < text.size(); ++i) {
    if (c.Matches(text[i])) at(i);
  }
}

// Position of the first byte in [begin, end) that is one of the four given
// bytes, or `end`.
inline const char* FindAnyOfFourPlainly(const char* begin, const char* end, char a, char b, char c,
                                        char d) {
  while (begin < end && *begin != a && *begin != b && *begin != c && *begin != d) ++begin;
  return begin;
}

inline const char* FindAnyOfFour(const char* begin, const char* end, char a, char b, char c,
                                 char d) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c);
  const __m128i vd = _mm_set1_epi8(d);
  while (end - begin >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, vc), _mm_cmpeq_epi8(x, vd)));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return begin + __builtin_ctz(static_cast<unsigned>(mask));
    begin += 16;
  }
#endif
  return FindAnyOfFourPlainly(begin, end, a, b, c, d);
}

// The number of bytes below 128 at the start of `text`.
inline std::size_t CountLeadingAsciiPlainly(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && static_cast<unsigned char>(text[n]) < 0x80) ++n;
  return n;
}

inline std::size_t CountLeadingAscii(std::string_view text) {
  std::size_t n = 0;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight characters at a time: the lowest high bit set in the word marks
  // the first byte above 127.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  while (text.size() - n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + n, sizeof word);
    word &= kHighBits;
    if (word != 0) return n + static_cast<std::size_t>(__builtin_ctzll(word)) / 8;
    n += 8;
  }
#endif
  return n + CountLeadingAsciiPlainly(text.substr(n));
}

// The number of blanks (character 32 only) at the start of `text`.
inline std::size_t CountLeadingBlanksPlainly(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == ' ') ++n;
  return n;
}

inline std::size_t CountLeadingBlanks(std::string_view text) {
  std::size_t n = 0;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight characters at a time: after the xor with blanks, the first byte
  // that is not zero is the first character that is not a blank, and the
  // lowest byte of the word is the first character.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  while (text.size() - n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + n, sizeof word);
    word ^= kBlanks;
    if (word != 0) return n + static_cast<std::size_t>(__builtin_ctzll(word)) / 8;
    n += 8;
  }
#endif
  return n + CountLeadingBlanksPlainly(text.substr(n));
}

// The first eight characters of `text` as a little-endian word (the first
// character in the lowest byte), with the letters a to z upper-cased as
// UpperChar does, and zero bytes past the end of a shorter text.
inline std::uint64_t UpperWordPlainly(std::string_view text) {
  std::uint64_t word = 0;
  for (std::size_t b = 0; b < 8 && b < text.size(); ++b) {
    word |= std::uint64_t{static_cast<unsigned char>(UpperChar(text[b]))} << (8 * b);
  }
  return word;
}

// The bytes of `word` with the letters a to z upper-cased as UpperChar does.
inline std::uint64_t UpperBytes(std::uint64_t word) {
  using byte_scan_internal::kHighs;
  using byte_scan_internal::kOnes;
  // For each byte below 128: its high bit set in `at_least_a` when it is 'a'
  // or above, in `above_z` when it is above 'z'; the sums never carry into
  // the next byte.
  const std::uint64_t low = word & ~kHighs;
  const std::uint64_t at_least_a = low + (0x80 - 'a') * kOnes;
  const std::uint64_t above_z = low + (0x7f - 'z') * kOnes;
  const std::uint64_t lower = at_least_a & ~above_z & ~word & kHighs;
  return word ^ (lower >> 2);  // 0x80 >> 2 is the case bit
}

inline std::uint64_t UpperWord(std::string_view text) {
  std::uint64_t word = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (text.size() >= 8) {
    std::memcpy(&word, text.data(), sizeof word);
  } else if (text.size() >= 4) {
    // Two loads of four that overlap, rather than a copy of each byte.
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, text.data(), sizeof head);
    std::memcpy(&tail, text.data() + text.size() - 4, sizeof tail);
    word = head | (std::uint64_t{tail} << (8 * (text.size() - 4)));
  } else {
    for (std::size_t b = 0; b < text.size(); ++b) {
      word |= std::uint64_t{static_cast<unsigned char>(text[b])} << (8 * b);
    }
  }
#else
  for (std::size_t b = 0; b < 8 && b < text.size(); ++b) {
    word |= std::uint64_t{static_cast<unsigned char>(text[b])} << (8 * b);
  }
#endif
  return UpperBytes(word);
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TEXT_BYTE_SCAN_H_
