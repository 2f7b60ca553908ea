// The platform's decoder of code pages: iconv on POSIX, MultiByteToWideChar
// on Windows, with the same characters and the same stops on both.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page_decoder.h"

namespace prg2zarvo {
namespace {

TEST(CodePageDecoder, DecodesUpToWhatTheCodePageHasNot) {
  using Stop = CodePageDecoder::Stop;
  const struct {
    const char* code_page;
    std::string text;
    std::size_t decoded;
    std::string utf8;
    Stop stop;
  } kCases[] = {
      {"CP437", "a\x80\xe1\xb0", 4, "a\xC3\x87\xC3\x9F\xE2\x96\x91", Stop::kEnd},  // aÇß░
      {"CP437", "", 0, "", Stop::kEnd},
      {"ASCII",
       "ab\x80"
       "c",
       2, "ab", Stop::kInvalid},
      {"UTF-8", "\xC3\xA4\xC3", 2, "\xC3\xA4", Stop::kIncomplete},
      {"NO-SUCH-CODE-PAGE", "a", 0, "", Stop::kInvalid},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code_page);
    CodePageDecoder decoder(c.code_page);
    std::string out = "kept ";
    Stop stop = Stop::kEnd;
    EXPECT_EQ(decoder.DecodeSome(c.text, out, &stop), c.decoded);
    EXPECT_EQ(out, "kept " + c.utf8);
    EXPECT_EQ(stop, c.stop);
  }
  EXPECT_FALSE(CodePageDecoder("NO-SUCH-CODE-PAGE").available());
  // The names iconv takes for the code pages of DOS and Windows programs.
  for (const char* name : {"CP437", "cp850", "IBM850", "CP852", "866", "CP1252", "WINDOWS-1252",
                           "ISO-8859-1", "UTF-8", "utf8"}) {
    EXPECT_TRUE(CodePageDecoder(name).available()) << name;
  }
  // Each text starts afresh after one that failed.
  CodePageDecoder utf8("UTF-8");
  std::string out;
  Stop stop;
  utf8.DecodeSome("\xE2\x82", out, &stop);
  EXPECT_EQ(utf8.DecodeSome("\xAC", out, &stop), 0u);
  EXPECT_EQ(stop, Stop::kInvalid);
}

}  // namespace
}  // namespace prg2zarvo
