#include "batch/core/code_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace prg2zarvo {
namespace {

// Program text of each code page, written byte by byte, and its UTF-8.
struct Fixture {
  const char* code_page;
  std::string bytes;
  std::string utf8;
};

const Fixture kFixtures[] = {
    {"cp437", "\x80\x81 \xB3", "\xC3\x87\xC3\xBC \xE2\x94\x82"},  // Çü │
    {"cp850", "execu\x87\xC6o", "execu\xC3\xA7\xC3\xA3o"},        // execução
    {"cp852", "\xA5\x9F\xA7", "\xC4\x85\xC4\x8D\xC5\xBE"},        // ąčž
    {"cp866", "\xAF\xE0\xA8\xA2\xA5\xE2", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"cp1252", "\x80 \xE7\xE3", "\xE2\x82\xAC \xC3\xA7\xC3\xA3"},                     // € çã
    {"iso-8859-1", "\xE4\xF6\xFC", "\xC3\xA4\xC3\xB6\xC3\xBC"},                       // äöü
    {"utf-8", "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC", "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC"},  // ação €
};

TEST(CodePage, DecodesEachCodePageToUtf8) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.code_page);
    const std::unique_ptr<CodePage> page = CodePage::Open(f.code_page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name(), f.code_page);
    EXPECT_EQ(page->ToUtf8("x = '" + f.bytes + "'\t\x01"), "x = '" + f.utf8 + "'\t\x01");
  }
  EXPECT_EQ(CodePage::Open("no-such-code-page"), nullptr);
}

// A byte that starts no character is shown as an escape, never dropped, and
// decoding goes on behind it.
TEST(CodePage, ShowsBytesThatDoNotDecodeAsEscapes) {
  const struct {
    const char* code_page;
    std::string bytes;
    std::string shown;
  } kCases[] = {
      {"utf-8",
       "a\xFF"
       "b",
       "a\\xFFb"},
      {"utf-8", "\xC3\xA4\xC3", "\xC3\xA4\\xC3"},            // cut inside a character
      {"utf-8", "\xC0\xAF", "\\xC0\\xAF"},                   // an overlong form
      {"utf-8", "\xED\xA0\x80", "\\xED\\xA0\\x80"},          // a surrogate
      {"cp1252", "\x81\x80", "\\x81\xE2\x82\xAC"},           // 0x81 has no character
      {"shift_jis", "a\x82\xA0\x82", "a\xE3\x81\x82\\x82"},  // a multi-byte page
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    const std::unique_ptr<CodePage> page = CodePage::Open(c.code_page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ToUtf8(c.bytes), c.shown);
  }
  EXPECT_EQ(DefaultCodePage().name(), "cp437");
}

TEST(CodePage, DetectsUtf8PieceByPiece) {
  const struct {
    std::vector<std::string> pieces;
    bool utf8;
  } kCases[] = {
      {{"a\xC3\xA7\xC3\xA3o"}, true},
      {{"a\xC3", "\xA7\xE2\x82", "\xAC"}, true},  // characters cut between pieces
      {{"\xF0\x9F", "\x98", "\x80"}, true},
      {{"plain ASCII text"}, false},  // no multi-byte character
      {{""}, false},
      {{"\xC3\xA4", "\x84"}, false},           // a stray continuation byte
      {{"\xC3\xA4\xC3"}, false},               // ends inside a character
      {{"execu\x87\xC6o"}, false},             // cp850
      {{"\xC3\xA4 ", "\xE0\x80\x80"}, false},  // overlong
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.pieces));
    Utf8Detector detector;
    for (const std::string& piece : c.pieces) detector.Add(piece);
    EXPECT_EQ(detector.HoldsUtf8(), c.utf8);
  }
}

}  // namespace
}  // namespace prg2zarvo
