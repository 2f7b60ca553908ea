// Program text in a code page, decoded to UTF-8 by the platform's converter.
#ifndef PRG2ZARVO_PLATFORM_CODE_PAGE_H_
#define PRG2ZARVO_PLATFORM_CODE_PAGE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace prg2zarvo {

class CodePageDecoder {
 public:
  // A decoder from the code page named `code_page` ("CP437", "CP850").
  explicit CodePageDecoder(const std::string& code_page);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  // False when the platform cannot convert from that code page.
  bool available() const;
  // The UTF-8 of `text`; nullopt when the decoder is not available or some
  // byte of `text` has no character in the code page. Not for several
  // threads at once.
  std::optional<std::string> Decode(std::string_view text);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_CODE_PAGE_H_
