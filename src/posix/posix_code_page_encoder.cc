// Code pages through iconv, from UTF-8.
#include <errno.h>
#include <iconv.h>

#include "platform/code_page_encoder.h"

namespace prg2zarvo {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

struct CodePageEncoder::State {
  iconv_t converter = kNoConverter;
};

// Without "//TRANSLIT" or "//IGNORE", iconv stops at a character the code
// page lacks instead of writing a likeness of it.
CodePageEncoder::CodePageEncoder(const std::string& code_page) : state_(new State) {
  state_->converter = iconv_open(code_page.c_str(), "UTF-8");
}

CodePageEncoder::~CodePageEncoder() {
  if (state_->converter != kNoConverter) iconv_close(state_->converter);
}

bool CodePageEncoder::available() const { return state_->converter != kNoConverter; }

std::size_t CodePageEncoder::EncodeSome(std::string_view utf8, std::string& out) {
  if (!available()) return 0;
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  const std::size_t start = out.size();
  std::size_t used = 0;
  while (in_left > 0) {
    // A character of a code page takes at most four bytes (GB 18030).
    out.resize(start + used + in_left * 4 + 8);
    char* to = out.data() + start + used;
    std::size_t to_left = out.size() - start - used;
    const std::size_t room = to_left;
    const bool failed =
        iconv(state_->converter, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1);
    used += room - to_left;
    if (!failed) break;
    if (errno != E2BIG) break;
  }
  // A stateful code page ends in its initial state.
  if (in_left == 0) {
    out.resize(start + used + 16);
    char* to = out.data() + start + used;
    std::size_t to_left = 16;
    if (iconv(state_->converter, nullptr, nullptr, &to, &to_left) != static_cast<std::size_t>(-1)) {
      used += 16 - to_left;
    }
  }
  out.resize(start + used);
  iconv(state_->converter, nullptr, nullptr, nullptr, nullptr);
  return utf8.size() - in_left;
}

}  // namespace prg2zarvo
