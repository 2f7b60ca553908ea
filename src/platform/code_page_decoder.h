// Program text in a code page, decoded to UTF-8 by the platform's converter.
#ifndef PRG2ZARVO_PLATFORM_CODE_PAGE_DECODER_H_
#define PRG2ZARVO_PLATFORM_CODE_PAGE_DECODER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace prg2zarvo {

class CodePageDecoder {
 public:
  // A decoder from the code page named `code_page` ("CP437", "cp850",
  // "ISO-8859-1": any name the platform's converter knows).
  explicit CodePageDecoder(const std::string& code_page);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  // False when the platform cannot convert from that code page.
  bool available() const;

  // Why DecodeSome stopped.
  enum class Stop {
    kEnd,         // every byte was decoded
    kInvalid,     // the next byte starts no character of the code page
    kIncomplete,  // the text ends inside a character
  };

  // Appends the UTF-8 of `text` to `out`, from its start up to its end or
  // the first byte that cannot be decoded, and returns how many bytes were
  // decoded; `*stop` says why it stopped. Each call starts afresh, whatever
  // the one before met. Nothing is decoded when the decoder is not
  // available (kInvalid). Not for several threads at once.
  std::size_t DecodeSome(std::string_view text, std::string& out, Stop* stop);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_CODE_PAGE_DECODER_H_
