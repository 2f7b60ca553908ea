// Code pages through iconv.
#include <errno.h>
#include <iconv.h>

#include "platform/code_page_decoder.h"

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

std::size_t CodePageDecoder::DecodeSome(std::string_view text, std::string& out, Stop* stop) {
  *stop = Stop::kInvalid;
  if (!available()) return 0;
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  const std::size_t start = out.size();
  std::size_t used = 0;  // bytes of `out` past `start` that hold UTF-8
  *stop = Stop::kEnd;
  while (in_left > 0) {
    // A character of a code page takes at most four bytes in UTF-8.
    out.resize(start + used + in_left * 4 + 4);
    char* to = out.data() + start + used;
    std::size_t to_left = out.size() - start - used;
    const std::size_t room = to_left;
    const bool failed =
        iconv(state_->converter, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1);
    used += room - to_left;
    if (!failed) break;
    if (errno == E2BIG) continue;
    *stop = errno == EINVAL ? Stop::kIncomplete : Stop::kInvalid;
    break;
  }
  out.resize(start + used);
  // Ready for the next text whatever happened to this one.
  iconv(state_->converter, nullptr, nullptr, nullptr, nullptr);
  return text.size() - in_left;
}

}  // namespace prg2zarvo
