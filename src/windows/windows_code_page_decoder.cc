// Code pages through MultiByteToWideChar, giving the same characters as
// iconv gives on POSIX: a byte the code page leaves undefined is invalid
// here too, and UTF-8 is checked as strictly. The way back goes through
// WideCharToMultiByte, a character at a time, with no best fit and no
// default character, each checked to decode to itself again.
#include <array>
#include <cctype>
#include <cstdlib>

#include "platform/code_page_decoder.h"
#include "platform/code_page_encoder.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

namespace {

std::string Canonical(const std::string& name) {
  std::string canonical;
  for (char c : name) {
    if (c != '-' && c != '_' && c != ' ') {
      canonical += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return canonical;
}

// The number of the code page called `name` as iconv names it; 0 for none.
UINT CodePageNumber(const std::string& name) {
  const std::string canonical = Canonical(name);
  static const struct {
    const char* name;
    UINT number;
  } kNames[] = {
      {"UTF8", CP_UTF8},    {"ASCII", 20127},    {"USASCII", 20127}, {"ISO88591", 28591},
      {"LATIN1", 28591},    {"ISO88592", 28592}, {"LATIN2", 28592},  {"ISO88595", 28595},
      {"ISO885915", 28605}, {"LATIN9", 28605},   {"KOI8R", 20866},   {"KOI8U", 21866},
      {"SHIFTJIS", 932},    {"SJIS", 932},       {"GBK", 936},       {"BIG5", 950},
      {"EUCKR", 949},
  };
  for (const auto& known : kNames) {
    if (canonical == known.name) return known.number;
  }
  // CP437, IBM850, WINDOWS1252, MS866 and the plain number.
  for (const char* prefix : {"CP", "IBM", "WINDOWS", "MS", ""}) {
    const std::size_t length = std::char_traits<char>::length(prefix);
    if (canonical.compare(0, length, prefix) != 0 || canonical.size() == length) continue;
    const std::string digits = canonical.substr(length);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    return static_cast<UINT>(std::strtoul(digits.c_str(), nullptr, 10));
  }
  return 0;
}

// Bytes that iconv's tables leave undefined where Windows' own tables map
// them to a control character.
bool UndefinedInIconv(UINT code_page, unsigned char byte) {
  if (code_page == 20127) return byte >= 0x80;
  if (code_page == 1252) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
  }
  return false;
}

// The length of the well-formed UTF-8 character at `text`'s start: 0 when
// it is malformed, -1 when `text` ends inside it.
int Utf8Length(std::string_view text) {
  const unsigned char first = static_cast<unsigned char>(text[0]);
  int length = first < 0x80   ? 1
               : first < 0xC2 ? 0
               : first < 0xE0 ? 2
               : first < 0xF0 ? 3
               : first < 0xF5 ? 4
                              : 0;
  if (length <= 1) return length;
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= text.size()) return -1;
    const unsigned char next = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return 0;
    // No overlong form, no surrogate, nothing past U+10FFFF.
    if (i == 1 && ((first == 0xE0 && next < 0xA0) || (first == 0xED && next > 0x9F) ||
                   (first == 0xF0 && next < 0x90) || (first == 0xF4 && next > 0x8F))) {
      return 0;
    }
  }
  return length;
}

}  // namespace

struct CodePageDecoder::State {
  UINT code_page = 0;
  bool single_byte = false;
  // For a single-byte code page: each byte's UTF-8, empty when undefined.
  std::array<std::string, 256> table;
};

CodePageDecoder::CodePageDecoder(const std::string& code_page) : state_(new State) {
  const UINT number = CodePageNumber(code_page);
  CPINFO info;
  if (number == 0 || !::GetCPInfo(number, &info)) return;
  state_->code_page = number;
  state_->single_byte = info.MaxCharSize == 1;
  if (!state_->single_byte) return;
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    wchar_t wide[2];
    const int length = ::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &c, 1, wide, 2);
    if (length > 0 && !UndefinedInIconv(number, static_cast<unsigned char>(byte))) {
      state_->table[static_cast<std::size_t>(byte)] =
          Narrow(std::wstring_view(wide, static_cast<std::size_t>(length)));
    }
  }
}

CodePageDecoder::~CodePageDecoder() = default;

bool CodePageDecoder::available() const { return state_->code_page != 0; }

std::size_t CodePageDecoder::DecodeSome(std::string_view text, std::string& out, Stop* stop) {
  *stop = Stop::kInvalid;
  if (!available()) return 0;
  const UINT code_page = state_->code_page;
  std::size_t at = 0;
  *stop = Stop::kEnd;
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    if (state_->single_byte) {
      const std::string& character = state_->table[static_cast<unsigned char>(rest[0])];
      if (character.empty()) {
        *stop = Stop::kInvalid;
        break;
      }
      out += character;
      ++at;
      continue;
    }
    int length = 0;
    if (code_page == CP_UTF8) {
      length = Utf8Length(rest);
    } else {
      length = ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(rest[0])) ? 2 : 1;
      if (static_cast<std::size_t>(length) > rest.size()) length = -1;
    }
    if (length < 0) {
      *stop = Stop::kIncomplete;
      break;
    }
    wchar_t wide[4];
    const int wide_length = length == 0 ? 0
                                        : ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS,
                                                                rest.data(), length, wide, 4);
    if (wide_length <= 0) {
      *stop = Stop::kInvalid;
      break;
    }
    out += Narrow(std::wstring_view(wide, static_cast<std::size_t>(wide_length)));
    at += static_cast<std::size_t>(length);
  }
  return at;
}

struct CodePageEncoder::State {
  UINT code_page = 0;
};

CodePageEncoder::CodePageEncoder(const std::string& code_page) : state_(new State) {
  const UINT number = CodePageNumber(code_page);
  CPINFO info;
  if (number != 0 && ::GetCPInfo(number, &info)) state_->code_page = number;
}

CodePageEncoder::~CodePageEncoder() = default;

bool CodePageEncoder::available() const { return state_->code_page != 0; }

std::size_t CodePageEncoder::EncodeSome(std::string_view utf8, std::string& out) {
  if (!available()) return 0;
  const UINT code_page = state_->code_page;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::string_view rest = utf8.substr(at);
    const int length = Utf8Length(rest);
    if (length <= 0) break;
    wchar_t wide[2];
    const int wide_length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, rest.data(), length, wide, 2);
    if (wide_length <= 0) break;
    char bytes[8];
    BOOL used_default = FALSE;
    const bool utf8_page = code_page == CP_UTF8;
    const int encoded =
        ::WideCharToMultiByte(code_page, utf8_page ? 0 : WC_NO_BEST_FIT_CHARS, wide, wide_length,
                              bytes, sizeof bytes, nullptr, utf8_page ? nullptr : &used_default);
    if (encoded <= 0 || used_default) break;
    // The bytes must decode to the same character, as iconv's tables have it.
    wchar_t back[2];
    const int back_length =
        ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, encoded, back, 2);
    if (back_length != wide_length ||
        std::wstring_view(back, static_cast<std::size_t>(back_length)) !=
            std::wstring_view(wide, static_cast<std::size_t>(wide_length)) ||
        (encoded == 1 && UndefinedInIconv(code_page, static_cast<unsigned char>(bytes[0])))) {
      break;
    }
    out.append(bytes, static_cast<std::size_t>(encoded));
    at += static_cast<std::size_t>(length);
  }
  return at;
}

}  // namespace prg2zarvo
