#include "text/byte_scan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prg2zarvo {

namespace {

// Whether the key's characters between its first and its last stand,
// upper-cased, at `at` + 1 on in `text`.
inline bool MiddleMatches(const char* at, std::string_view key) {
  for (std::size_t j = 1; j + 1 < key.size(); ++j) {
    if (UpperChar(at[j]) != key[j]) return false;
  }
  return true;
}

inline char LowerOf(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace

std::size_t FindUpper(std::string_view text, std::string_view key) {
  if (text.empty()) return 0;
  if (key.empty()) return 1;
  if (key.size() > text.size()) return 0;
  // A key with a lower-case letter can never match an upper-cased text:
  // its middle never matches (its characters are compared with upper-cased
  // ones), nor its first and last characters, which are looked at here.
  const auto lower_case = [](char c) { return c >= 'a' && c <= 'z'; };
  if (lower_case(key.front()) || lower_case(key.back())) return 0;
  const char* const data = text.data();
  const std::size_t last_start = text.size() - key.size();
  const std::size_t last_offset = key.size() - 1;
  const char first = key[0];
  const char first_lower = LowerOf(first);
  const char last = key[last_offset];
  const char last_lower = LowerOf(last);
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen places at a time: where the key's first and last characters
  // stand, in either case, its middle is compared.
  if (last_start >= 15) {
    const __m128i upper_first = _mm_set1_epi8(first);
    const __m128i lower_first = _mm_set1_epi8(first_lower);
    const __m128i upper_last = _mm_set1_epi8(last);
    const __m128i lower_last = _mm_set1_epi8(last_lower);
    for (;;) {
      // The last step starts at the last place and may overlap the one
      // before; the places already tried are left out of it.
      const std::size_t at = std::min(i, last_start - 15);
      const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i ends =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + last_offset));
      const __m128i hits = _mm_and_si128(
          _mm_or_si128(_mm_cmpeq_epi8(starts, upper_first), _mm_cmpeq_epi8(starts, lower_first)),
          _mm_or_si128(_mm_cmpeq_epi8(ends, upper_last), _mm_cmpeq_epi8(ends, lower_last)));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)) & (0xffffu << (i - at));
      while (mask != 0) {
        const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(mask));
        if (MiddleMatches(data + place, key)) return place + 1;
        mask &= mask - 1;
      }
      if (at == last_start - 15) return 0;
      i = at + 16;
    }
  }
#endif
  for (; i <= last_start; ++i) {
    const char c = data[i];
    const char e = data[i + last_offset];
    if ((c == first || c == first_lower) && (e == last || e == last_lower) &&
        MiddleMatches(data + i, key)) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace prg2zarvo
