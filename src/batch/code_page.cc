/*
 * Turns code page 437 bytes into UTF-8 and checks whether bytes already are UTF-8. Both decoding
 * functions go byte by byte through AppendCp437Char, which reads a table of 128 strings that is
 * filled on first use and only read afterwards. PathToUtf8 ties the two halves together, since the
 * check decides whether a path is decoded or kept.
 */
#include "batch/code_page.h"

#include <array>

#include "platform/code_page.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The UTF-8 of each byte from 128 to 255.
class UpperHalf {
 public:
  UpperHalf() {
    CodePageDecoder decoder("CP437");
    for (std::size_t i = 0; i < utf8_.size(); ++i) {
      const char byte = static_cast<char>(0x80 + i);
      utf8_[i] = decoder.Decode(std::string_view(&byte, 1)).value_or(std::string(kReplacement));
    }
  }

  // `byte` must be 128 or more: a smaller one would index outside the array. AppendCp437Char
  // handles those itself.
  const std::string& operator[](unsigned char byte) const { return utf8_[byte - 0x80]; }

 private:
  std::array<std::string, 128> utf8_;
};

const UpperHalf& Table() {
  static const UpperHalf table;  // thread-safe initialisation: jobs decode at once
  return table;
}

}  // namespace

void AppendCp437Char(unsigned char byte, std::string& out) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else {
    out += Table()[byte];
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendCp437Char(static_cast<unsigned char>(c), out);
  return out;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    unsigned min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      min = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid, and the loop below may not read past
    // it.
    if (i + length > text.size()) return false;
    // The shift leaves the lead byte's payload bits: for C3 A9, 0x7F >> 2 is 0x1F, so value starts
    // as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    unsigned value = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // `min` rejects overlong forms: C0 80 gives 0, below 0x80.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string PathToUtf8(std::string_view path) {
  return IsValidUtf8(path) ? std::string(path) : Cp437ToUtf8(path);
}

}  // namespace prg2zarvo
