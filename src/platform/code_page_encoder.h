// UTF-8 text encoded in a code page by the platform's converter: the way
// back from CodePageDecoder, for text written in the code page a person's
// file is in.
#ifndef PRG2ZARVO_PLATFORM_CODE_PAGE_ENCODER_H_
#define PRG2ZARVO_PLATFORM_CODE_PAGE_ENCODER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace prg2zarvo {

class CodePageEncoder {
 public:
  // An encoder to the code page named `code_page` (any name the platform's
  // converter knows, as for CodePageDecoder).
  explicit CodePageEncoder(const std::string& code_page);
  ~CodePageEncoder();
  CodePageEncoder(const CodePageEncoder&) = delete;
  CodePageEncoder& operator=(const CodePageEncoder&) = delete;

  // False when the platform cannot convert to that code page.
  bool available() const;

  // Appends `utf8` encoded in the code page to `out`, from its start up to
  // its end or the first character that cannot be encoded exactly (the code
  // page has no such character, or the text is no UTF-8 there: nothing is
  // ever replaced by a likeness or a default character), and returns how
  // many bytes of `utf8` were encoded. Each call starts afresh. Nothing is
  // encoded when the encoder is not available. Not for several threads at
  // once.
  std::size_t EncodeSome(std::string_view utf8, std::string& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_CODE_PAGE_ENCODER_H_
