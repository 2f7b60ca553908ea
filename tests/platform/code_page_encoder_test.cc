// The platform's encoder to code pages: iconv on POSIX, WideCharToMultiByte
// on Windows, exact on both: a character the code page lacks stops it, never
// a likeness or a default character in its place.
#include "platform/code_page_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page_decoder.h"

namespace prg2zarvo {
namespace {

TEST(CodePageEncoder, EncodesUpToWhatTheCodePageHasNot) {
  const struct {
    const char* code_page;
    std::string utf8;
    std::size_t encoded;
    std::string bytes;
  } kCases[] = {
      {"CP437", "a\xC3\x87\xC3\x9F\xE2\x96\x91", 8, "a\x80\xe1\xb0"},  // aÇß░
      {"CP866", "\xD0\x9F\xD1\x80\xD0\xB8", 6, "\x8F\xE0\xA8"},        // При
      {"CP866", "x\xC3\xA9y", 1, "x"},   // é is not in cp866, nor a likeness of it
      {"CP437", "\xE2\x82\xAC", 0, ""},  // nor €
      {"CP1252", "\xE2\x82\xAC", 3, "\x80"},
      {"CP437", "a\xC3", 1, "a"},  // no UTF-8 past its first byte
      {"UTF-8", "\xC3\xA4", 2, "\xC3\xA4"},
      {"NO-SUCH-CODE-PAGE", "a", 0, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code_page + (" " + c.utf8));
    CodePageEncoder encoder(c.code_page);
    std::string out = "kept ";
    EXPECT_EQ(encoder.EncodeSome(c.utf8, out), c.encoded);
    EXPECT_EQ(out, "kept " + c.bytes);
  }
  EXPECT_FALSE(CodePageEncoder("NO-SUCH-CODE-PAGE").available());
  // Every byte a single-byte code page decodes comes back as itself.
  for (const char* name : {"CP437", "CP850", "CP866", "CP1252"}) {
    SCOPED_TRACE(name);
    CodePageDecoder decoder(name);
    CodePageEncoder encoder(name);
    for (int byte = 0; byte < 256; ++byte) {
      const std::string text(1, static_cast<char>(byte));
      std::string utf8;
      CodePageDecoder::Stop stop;
      if (decoder.DecodeSome(text, utf8, &stop) != 1) continue;
      std::string back;
      EXPECT_EQ(encoder.EncodeSome(utf8, back), utf8.size()) << byte;
      EXPECT_EQ(back, text) << byte;
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
