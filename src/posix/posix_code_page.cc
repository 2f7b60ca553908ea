// Code pages through iconv.
#include <iconv.h>

#include "platform/code_page.h"

namespace prg2zarvo {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

struct CodePageDecoder::State {
  iconv_t converter = kNoConverter;
};

CodePageDecoder::CodePageDecoder(const std::string& code_page) : state_(new State) {
  state_->converter = iconv_open("UTF-8", code_page.c_str());
}

CodePageDecoder::~CodePageDecoder() {
  if (state_->converter != kNoConverter) iconv_close(state_->converter);
}

bool CodePageDecoder::available() const { return state_->converter != kNoConverter; }

std::optional<std::string> CodePageDecoder::Decode(std::string_view text) {
  if (!available()) return std::nullopt;
  // A character of a code page takes at most four bytes in UTF-8.
  std::string utf8(text.size() * 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out = utf8.data();
  std::size_t out_left = utf8.size();
  const bool whole =
      iconv(state_->converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
      in_left == 0;
  // Ready for the next text whatever happened to this one.
  iconv(state_->converter, nullptr, nullptr, nullptr, nullptr);
  if (!whole) return std::nullopt;
  utf8.resize(utf8.size() - out_left);
  return utf8;
}

}  // namespace prg2zarvo
