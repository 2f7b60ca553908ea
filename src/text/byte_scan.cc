#include "text/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prg2zarvo {

std::size_t FindUpper(std::string_view text, std::string_view key) {
  if (text.empty()) return 0;
  if (key.empty()) return 1;
  if (key.size() > text.size()) return 0;
  // A key with a lower-case letter can never match an upper-cased text.
  for (char k : key) {
    if (k >= 'a' && k <= 'z') return 0;
  }
  const char first = key[0];
  const bool first_is_letter = first >= 'A' && first <= 'Z';
  const char first_lower = first_is_letter ? static_cast<char>(first + ('a' - 'A')) : first;
  const std::size_t last_start = text.size() - key.size();
  const auto matches_at = [&](std::size_t i) {
    std::size_t j = 1;
    while (j < key.size() && UpperChar(text[i + j]) == key[j]) ++j;
    return j == key.size();
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen places at a time find where the key's first character stands.
  const __m128i upper_first = _mm_set1_epi8(first);
  const __m128i lower_first = _mm_set1_epi8(first_lower);
  for (; i <= last_start && last_start - i >= 15; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(x, upper_first), _mm_cmpeq_epi8(x, lower_first))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (matches_at(at)) return at + 1;
      mask &= mask - 1;
    }
  }
#endif
  for (; i <= last_start; ++i) {
    const char c = text[i];
    if ((c == first || c == first_lower) && matches_at(i)) return i + 1;
  }
  return 0;
}

std::size_t FindUpperPlainly(std::string_view text, std::string_view key) {
  return Find(Upper(text), key);
}

#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
bool byte_scan_internal::ProcessorHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

}  // namespace prg2zarvo
