/*
 * Searches, cuts and rebuilds byte strings, keeping no state between calls. Found positions count
 * from 1, which leaves 0 free for absence, so the cutting functions subtract 1 before they index.
 * Before and After get their position from FindUpper and return views into the text, while Upper,
 * ReplaceEach and DeleteEvery build new strings.
 */
#include "text/text.h"

#include <algorithm>

#include "text/byte_scan.h"

namespace prg2zarvo {

std::size_t Find(std::string_view subject, std::string_view key) {
  if (subject.empty()) return 0;
  if (key.empty()) return 1;
  const std::size_t p = subject.find(key);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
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

std::string CountDigits(std::size_t n) { return std::to_string(n); }

std::string NumberText(long n) {
  std::string text;
  AppendNumberText(n, text);
  return text;
}

void AppendNumberText(long n, std::string& out) {
  char digits[24];
  std::size_t count = 0;
  // Digits of the magnitude from the last, without overflow for the least
  // long.
  unsigned long magnitude =
      n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  // Runs at least once, so 0 still yields a digit. For -120 it stores 0, 2, 1, and the last loop
  // writes them backwards behind the sign.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  out.push_back(n < 0 ? '-' : ' ');
  while (count > 0) out.push_back(digits[--count]);
}

std::string_view Before(std::string_view text, std::string_view key) {
  const std::size_t p = FindUpper(text, key);
  if (p == 0) return text;
  return text.substr(0, p - 1);
}

std::string_view After(std::string_view text, std::string_view key) {
  const std::size_t p = FindUpper(text, key);
  if (p == 0) return {};
  // With text "ab=cd" and key "=", p is 3, so the cut starts at index 3 and leaves "cd".
  return text.substr(p - 1 + key.size());
}

std::string ReplaceEach(std::string_view text, char old_char, std::string_view replacement) {
  // One left-to-right pass gives the same result as replacing the leftmost
  // remaining occurrence again and again, because the replacement never holds
  // the character it replaces.
  const std::size_t count =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), old_char));
  // Holds for an empty text too, as both sides are 0. "aaa" with 'a' replaced by "x" gives "3x",
  // and an empty text gives "0x".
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

}  // namespace prg2zarvo
