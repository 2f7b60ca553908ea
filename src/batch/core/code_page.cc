/*
 * Decodes program text to UTF-8 and tells whether text is UTF-8 already. CodePage::Open probes the
 * platform's converter once and settles the page's kind; AppendUtf8 then works from a table, from
 * the UTF-8 check here, or through a new converter for each text. Bytes that cannot be decoded
 * come out as \xNN. Utf8CharacterAt is the one judge of well-formed characters, used by the
 * decoding, by Utf8Detector and by IsValidUtf8.
 */
#include "batch/core/code_page.h"

#include <algorithm>
#include <cstdint>

#include "platform/code_page_decoder.h"
#include "text/byte_scan.h"

namespace prg2zarvo {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscaped(unsigned char byte, std::string& out) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

// The length of the UTF-8 character that lead byte `c` starts; 0 when no
// character starts with it.
std::size_t SequenceLength(unsigned char c) {
  // Only the lead byte's high bits are looked at. Continuation bytes (0x80 to 0xBF) and 0xF8
  // upwards give 0, while leads such as 0xC0 that occur only in overlong forms pass here and are
  // refused by Utf8CharacterAt.
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::size_t Utf8CharacterAt(std::string_view text, std::uint32_t* code) {
  if (text.empty()) return 0;
  const std::size_t length = SequenceLength(static_cast<unsigned char>(text[0]));
  if (length == 0 || length > text.size()) return 0;
  if (length == 1) {
    if (code != nullptr) *code = static_cast<unsigned char>(text[0]);
    return 1;
  }
  // Indexed by length: the least code point that needs so many bytes. A smaller value is an
  // overlong form, as with C0 80, which decodes to 0 and is below 0x80.
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
  // 82 AC starts as 2, becomes 0x82, then 0x20AC.
  std::uint32_t value = static_cast<unsigned char>(text[0]) & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  if (code != nullptr) *code = value;
  return length;
}

std::unique_ptr<CodePage> CodePage::Open(const std::string& name) {
  CodePageDecoder decoder(name);
  if (!decoder.available()) return nullptr;
  // Whatever the name says, a code page is taken as single-byte when no byte
  // alone begins a longer character.
  std::unique_ptr<CodePage> page(new CodePage(name, Kind::kSingleByte));
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    CodePageDecoder::Stop stop;
    // Each byte is decoded alone into its own table entry; an entry left empty makes AppendUtf8
    // write that byte as an escape.
    decoder.DecodeSome(std::string_view(&c, 1), page->table_[static_cast<std::size_t>(byte)],
                       &stop);
    if (stop == CodePageDecoder::Stop::kIncomplete) {
      page->kind_ = Kind::kMultiByte;
      break;
    }
  }
  if (page->kind_ == Kind::kMultiByte) {
    // The entries filled before the multi-byte lead was met are dropped, as only single-byte pages
    // read the table.
    page->table_ = {};
    std::string probe;
    CodePageDecoder::Stop stop;
    // UTF-8 under any of its names is decoded here, without the converter.
    if (decoder.DecodeSome("\xC3\xA4\xE2\x82\xAC", probe, &stop) == 5 &&
        probe == "\xC3\xA4\xE2\x82\xAC") {
      page->kind_ = Kind::kUtf8;
    }
    return page;
  }
  // Lets AppendUtf8 copy ASCII runs whole. One low byte that decodes to something else turns it
  // off, and multi-byte pages return above with it still false, so their ASCII bytes go through
  // the converter too.
  page->ascii_ = true;
  for (int byte = 0; byte < 0x80; ++byte) {
    page->ascii_ = page->ascii_ && page->table_[static_cast<std::size_t>(byte)] ==
                                       std::string(1, static_cast<char>(byte));
  }
  return page;
}

void CodePage::AppendUtf8(std::string_view text, std::string& out) const {
  std::size_t i = 0;
  while (i < text.size()) {
    if (kind_ == Kind::kUtf8 || ascii_) {
      const std::size_t ascii = CountLeadingAscii(text.substr(i));
      out.append(text.substr(i, ascii));
      i += ascii;
      // The run may have ended the text, and the cases below read text[i].
      if (i == text.size()) return;
    }
    switch (kind_) {
      case Kind::kSingleByte: {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const std::string& utf8 = table_[byte];
        if (utf8.empty()) {
          AppendEscaped(byte, out);
        } else {
          out += utf8;
        }
        ++i;
        break;
      }
      case Kind::kUtf8: {
        const std::size_t length = Utf8CharacterAt(text.substr(i));
        if (length == 0) {
          // Only one byte is escaped, so decoding resumes at the next one and a valid character
          // right after a bad byte is kept.
          AppendEscaped(static_cast<unsigned char>(text[i]), out);
          ++i;
        } else {
          out.append(text.substr(i, length));
          i += length;
        }
        break;
      }
      case Kind::kMultiByte:
        AppendMultiByte(text.substr(i), out);
        return;
    }
  }
}

void CodePage::AppendMultiByte(std::string_view text, std::string& out) const {
  // A converter keeps state, so each text gets its own.
  CodePageDecoder decoder(name_);
  while (!text.empty()) {
    CodePageDecoder::Stop stop;
    // Decoding goes on until the converter stops; the byte it stopped at is escaped and passed
    // over. Each round thus uses up at least one byte, and the loop ends even when nothing can be
    // decoded.
    const std::size_t decoded = decoder.DecodeSome(text, out, &stop);
    text.remove_prefix(decoded);
    if (text.empty()) return;
    AppendEscaped(static_cast<unsigned char>(text[0]), out);
    text.remove_prefix(1);
  }
}

std::string CodePage::ToUtf8(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  AppendUtf8(text, out);
  return out;
}

const CodePage& DefaultCodePage() {
  // Built once, also when jobs ask for it at once. Without a converter
  // that knows cp437, its upper half shows as escapes.
  static const std::unique_ptr<CodePage> cp437 = [] {
    std::unique_ptr<CodePage> page = CodePage::Open("cp437");
    return page != nullptr ? std::move(page) : CodePage::Open("ASCII");
  }();
  return *cp437;
}

const CodePage& Utf8CodePage() {
  static const std::unique_ptr<CodePage> utf8 = CodePage::Open("utf-8");
  return *utf8;
}

// Once a piece is found invalid, later ones are ignored. Between calls `carried_` is empty or
// holds a character's first bytes, fewer than its lead byte asks for.
void Utf8Detector::Add(std::string_view piece) {
  if (!valid_) return;
  if (!carried_.empty()) {
    // Complete the character the last piece ended inside.
    const std::size_t length = SequenceLength(static_cast<unsigned char>(carried_[0]));
    // With E2 82 carried, length is 3 and one byte is missing; a piece starting with AC completes
    // the character. A piece too short for that is taken whole, and the wait goes on.
    const std::size_t missing = std::min(length - carried_.size(), piece.size());
    carried_.append(piece.substr(0, missing));
    piece.remove_prefix(missing);
    if (carried_.size() < length) return;
    valid_ = Utf8CharacterAt(carried_) == length;
    multi_byte_ = true;
    carried_.clear();
    if (!valid_) return;
  }
  std::size_t i = 0;
  while (i < piece.size()) {
    i += CountLeadingAscii(piece.substr(i));
    if (i == piece.size()) return;
    const std::size_t length = SequenceLength(static_cast<unsigned char>(piece[i]));
    if (length == 0) {
      valid_ = false;
      return;
    }
    // The cut-off bytes are not checked yet; a wrong continuation byte shows when the character is
    // complete.
    if (i + length > piece.size()) {
      carried_.assign(piece.substr(i));
      return;
    }
    if (Utf8CharacterAt(piece.substr(i, length)) != length) {
      valid_ = false;
      return;
    }
    multi_byte_ = true;
    i += length;
  }
}

// Plain ASCII gives false, since it reads the same without UTF-8, and so does text that ends
// inside a character.
bool Utf8Detector::HoldsUtf8() const { return valid_ && multi_byte_ && carried_.empty(); }

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = Utf8CharacterAt(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string PathToUtf8(std::string_view path) {
  return IsValidUtf8(path) ? std::string(path) : DefaultCodePage().ToUtf8(path);
}

}  // namespace prg2zarvo
