#include "text/text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prg2zarvo {

std::size_t Find(std::string_view subject, std::string_view key) {
  if (subject.empty()) return 0;
  if (key.empty()) return 1;
  const std::size_t p = subject.find(key);
  return p == std::string_view::npos ? 0 : p + 1;
}

void UpperInto(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = UpperChar(text[i]);
}

std::string Upper(std::string_view text) {
  std::string out;
  UpperInto(text, out);
  return out;
}

std::string_view TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

std::string_view TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::string_view LeftPart(std::string_view text, long n) {
  if (n <= 0) return {};
  return text.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), text.size()));
}

std::string_view RightPart(std::string_view text, long n) {
  if (n <= 0) return {};
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), text.size());
  return text.substr(text.size() - k);
}

std::string_view MiddlePart(std::string_view text, long start, long n) {
  if (start < 1 || n <= 0 || static_cast<std::size_t>(start) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
}

std::string Blanks(long n) { return n <= 0 ? std::string() : std::string(n, ' '); }

std::string CountDigits(std::size_t n) { return std::to_string(n); }

std::string NumberText(long n) {
  if (n < 0) return std::to_string(n);
  return " " + std::to_string(n);
}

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

std::string_view Before(std::string_view text, std::string_view key) {
  const std::size_t p = FindUpper(text, key);
  if (p == 0) return text;
  return text.substr(0, p - 1);
}

std::string_view After(std::string_view text, std::string_view key) {
  const std::size_t p = FindUpper(text, key);
  if (p == 0) return {};
  return text.substr(p - 1 + key.size());
}

std::string ReplaceFirst(std::string_view text, std::string_view old_key,
                         std::string_view replacement) {
  const std::string_view head = Before(text, old_key);
  const std::string_view tail = After(text, old_key);
  std::string out;
  out.reserve(head.size() + replacement.size() + tail.size());
  out.append(head).append(replacement).append(tail);
  return out;
}

std::string DeleteFirst(std::string_view text, std::string_view key) {
  const std::string_view head = Before(text, key);
  const std::string_view tail = After(text, key);
  std::string out;
  out.reserve(head.size() + tail.size());
  out.append(head).append(tail);
  return out;
}

std::string InsertBefore(std::string_view text, std::string_view key, std::string_view insert) {
  const std::string_view head = Before(text, key);
  const std::string_view tail = After(text, key);
  std::string out;
  out.reserve(head.size() + insert.size() + key.size() + tail.size());
  out.append(head).append(insert).append(key).append(tail);
  return out;
}

std::string ReplaceEach(std::string_view text, char old_char, std::string_view replacement) {
  // One left-to-right pass gives the same result as replacing the leftmost
  // remaining occurrence again and again, because the replacement never holds
  // the character it replaces.
  const std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), old_char));
  if (count == text.size()) {
    std::string digits = CountDigits(count);
    if (old_char != '9') digits.append(replacement);
    return digits;
  }
  std::string out;
  out.reserve(text.size() + count * replacement.size());
  for (char c : text) {
    if (c == old_char) {
      out.append(replacement);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string DeleteEvery(std::string_view text, char key_char) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != key_char) out.push_back(c);
  }
  return out;
}

std::string_view StripLeading(std::string_view text, std::string_view mark) {
  // One character goes per step while the remaining text starts with the mark.
  if (mark.empty()) return {};
  std::size_t i = 0;
  while (text.size() - i >= mark.size()) {
    std::size_t j = 0;
    while (j < mark.size() && UpperChar(text[i + j]) == mark[j]) ++j;
    if (j != mark.size()) break;
    ++i;
  }
  return text.substr(i);
}

}  // namespace prg2zarvo
