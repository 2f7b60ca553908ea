// Cheap whole-line tests that let the rewriting stages pass over ordinary
// lines without searching them for every key.
#ifndef PRG2ZARVO_TEXT_BYTE_SCAN_H_
#define PRG2ZARVO_TEXT_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prg2zarvo {

// A character to look for: c matches when (c | fold) == wanted. A fold of
// 0x20 with a lower-case `wanted` finds that letter in either case; a fold of
// 0 finds `wanted` exactly.
struct WantedCharacter {
  char wanted;
  char fold;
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

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TEXT_BYTE_SCAN_H_
