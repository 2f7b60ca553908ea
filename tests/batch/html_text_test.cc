// Text for the review site: escaping and program text decoded from code page 437.
#include "batch/core/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

// A control character is shown by its Unicode picture, U+2400 plus its code: 0x07 gives U+2407,
// which is E2 90 87 in UTF-8. Delete, 0x7F, lies outside that run and has U+2421, and a tab stays
// as it is. An ampersand is escaped even where it already starts an entity.
TEST(HtmlText, EscapesMarkupAndShowsControlCharacters) {
  const struct {
    // Holds a length of its own, so the row with a NUL inside keeps its 7 bytes.
    std::string utf8;
    std::string escaped;
  } kCases[] = {
      {"plain text", "plain text"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & b", "a &amp; b"},
      {"&amp;", "&amp;amp;"},
      {"\"quoted\" 'too'", "&quot;quoted&quot; &#39;too&#39;"},
      {"tab\tkept", "tab\tkept"},
      {std::string("nul\0end", 7),
       "nul\xE2\x90\x80"
       "end"},                           // U+2400
      {"bell\x07", "bell\xE2\x90\x87"},  // U+2407
      {"del\x7F", "del\xE2\x90\xA1"},    // U+2421
      {"caf\xC3\xA9", "caf\xC3\xA9"},    // UTF-8 passes through
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(HtmlEscaped(c.utf8), c.escaped);
  }
}

// A control byte comes out in caret notation, the byte with bit 0x40 flipped: 0x01 gives 0x41,
// "A", and 0x7F gives 0x3F, "?". Quotes stay plain here, unlike in HtmlEscaped.
TEST(HtmlText, DecodesProgramTextFromCodePage437) {
  const struct {
    std::string cp437;
    std::string html;
  } kCases[] = {
      {"? \"<b>\" + '&'", "? \"&lt;b&gt;\" + '&amp;'"},
      {"\xB3\xC4\xDA", "\xE2\x94\x82\xE2\x94\x80\xE2\x94\x8C"},  // box drawing
      {"\x80\x81\xE1", "\xC3\x87\xC3\xBC\xC3\x9F"},              // C-cedilla, u-umlaut, sharp s
      {"\xFF", "\xC2\xA0"},                                      // no-break space
      {"x\x01y", "x<span class=\"ctl\">^A</span>y"},
      {"\x1A", "<span class=\"ctl\">^Z</span>"},
      {"\x7F", "<span class=\"ctl\">^?</span>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cp437);
    std::string html;
    AppendHtmlProgramText(c.cp437, DefaultCodePage(), html);
    EXPECT_EQ(html, c.html);
  }
}

}  // namespace
}  // namespace prg2zarvo
