// String rules and text primitives every conversion rule is built from.
//
// A text is a sequence of bytes (any value 0 to 255). Positions count from 1;
// 0 means "not found". Only the 26 letters a-z / A-Z take part in questions of
// case, and only character 32 is a blank (a tab is an ordinary character).
//
// The cutting operations return views into their argument: the caller keeps
// the argument alive while it uses the result. Joining operations return new
// strings. Every operation is linear in the length of its texts.
#ifndef PRG2ZARVO_TEXT_TEXT_H_
#define PRG2ZARVO_TEXT_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prg2zarvo {

// ---- String rules ---------------------------------------------------------

// Position of the first occurrence of `key` in `subject`, comparing bytes
// exactly; 0 when absent, 0 whenever `subject` is empty (even for an empty
// key), and 1 for an empty key in a non-empty subject.
std::size_t Find(std::string_view subject, std::string_view key);

// Copy of `text` with a-z replaced by A-Z; every other byte unchanged.
std::string Upper(std::string_view text);

inline char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// True for the characters that go on a word of the source language: the
// letters A-Z and a-z, the digits and the underscore.
inline bool ContinuesWord(char c) {
  const char u = UpperChar(c);
  return (u >= 'A' && u <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the word that starts `text`: its characters up to the first
// that does not go on a word.
inline std::size_t WordLength(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && ContinuesWord(text[end])) ++end;
  return end;
}

std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
inline std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

// Decimal digits of `n`, with one blank ahead when n >= 0 and "-" when n < 0.
std::string NumberText(long n);
// The same, appended to `out`.
void AppendNumberText(long n, std::string& out);
// The digits of a count without the blank NumberText puts ahead of them.
std::string CountDigits(std::size_t n);

// ---- Text primitives ------------------------------------------------------
// The key searches below look in an upper-cased copy of `text` (FindUpper in
// text/byte_scan.h), so they ignore the text's case; keys are upper case or
// hold no letter at all (a key with a lower-case letter is never found).
// Pieces returned keep the text's case.

// Text ahead of the first occurrence of `key`; the whole text when absent.
std::string_view Before(std::string_view text, std::string_view key);
// Text behind the first occurrence of `key`; empty when absent.
std::string_view After(std::string_view text, std::string_view key);

// Every exact (case-sensitive) occurrence of `old_char` replaced by
// `replacement`, except that when every character of `text` was `old_char`
// (the empty text included) the result is the count in digits, followed by
// `replacement` unless `old_char` is '9'.
std::string ReplaceEach(std::string_view text, char old_char, std::string_view replacement);
// `text` with every occurrence of `key_char` removed.
std::string DeleteEvery(std::string_view text, char key_char);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TEXT_TEXT_H_
