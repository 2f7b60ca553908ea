#include "batch/core/name_quoting.h"

#include <gtest/gtest.h>

#include <string>

#include "support/printable.h"

namespace prg2zarvo {
namespace {

TEST(NameQuoting, QuotesWhatCouldActOnATerminal) {
  const struct {
    std::string name;
    std::string printable;
    std::string git;
  } kCases[] = {
      {"app/MAIN.prg", "app/MAIN.prg", "app/MAIN.prg"},
      {"dir with blank/X.prg", "dir with blank/X.prg", "dir with blank/X.prg"},
      {"", "", ""},
      // Controls: C escapes where C has one, octal otherwise.
      {"a\tb", "\"a\\tb\"", "\"a\\tb\""},
      {"x\033]0;owned\a.prg", "\"x\\033]0;owned\\a.prg\"", "\"x\\033]0;owned\\a.prg\""},
      {"a\r\nb\v\f\b\x7F", "\"a\\r\\nb\\v\\f\\b\\177\"", "\"a\\r\\nb\\v\\f\\b\\177\""},
      {"q\"uote\\", "\"q\\\"uote\\\\\"", "\"q\\\"uote\\\\\""},
      // UTF-8 stays readable for a person; git writes every high byte in octal.
      {"M\xC3\x84IN.prg", "M\xC3\x84IN.prg", "\"M\\303\\204IN.prg\""},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\"\\342\\202\\254\\360\\237\\230\\200\""},
      // A C1 control in UTF-8, bytes that are not UTF-8, and ones that look like it.
      {"a\xC2\x9B"
       "2J",
       "\"a\\302\\2332J\"", "\"a\\302\\2332J\""},
      {"caf\xE9.prg", "\"caf\\351.prg\"", "\"caf\\351.prg\""},
      {"\xC3", "\"\\303\"", "\"\\303\""},
      {"\xC0\xAF", "\"\\300\\257\"", "\"\\300\\257\""},
      {"\xED\xA0\x80", "\"\\355\\240\\200\"", "\"\\355\\240\\200\""},
      {"\xC3\x84\x84", "\"\xC3\x84\\204\"", "\"\\303\\204\\204\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(test_support::Printable(c.name));
    EXPECT_EQ(PrintableName(c.name), c.printable);
    EXPECT_EQ(GitQuotedName(c.name), c.git);
  }
}

// Values in messages: single quotes when nothing in them could act on a
// terminal, else the quoted form of names.
TEST(NameQuoting, ValuesAreQuotedAsNamesWhereTheyMustBe) {
  const struct {
    std::string value;
    std::string quoted;
  } kCases[] = {
      {"zap-removed", "'zap-removed'"},
      {"", "''"},
      {"cp866 x", "'cp866 x'"},
      {"\033]0;pwned\azap", "\"\\033]0;pwned\\azap\""},
      {"a\"b", "\"a\\\"b\""},
      {"\xC2\x9B"
       "2J",
       "\"\\302\\2332J\""},
      {"M\xC3\x84IN", "'M\xC3\x84IN'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(test_support::Printable(c.value));
    EXPECT_EQ(QuotedValue(c.value), c.quoted);
  }
}

}  // namespace
}  // namespace prg2zarvo
