// Lines whose indent holds a tab: kept as the line rules say, reported where
// the tab hides a statement, or translated behind the tabs as they stood.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "convert/converter.h"
#include "support/plain_conversion.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::PlainLines;
using test_support::PlainWarning;
using test_support::RecordingSink;

// `lines` each behind `indent`.
std::vector<std::string> Behind(std::string_view indent, const std::vector<std::string>& lines) {
  std::vector<std::string> behind;
  for (const std::string& line : lines) behind.push_back(std::string(indent) + line);
  return behind;
}

std::vector<std::string> WrittenLines(std::string_view line, ConverterOptions options) {
  test_support::CollectingSink sink;
  Converter converter(sink, options);
  converter.ConvertLine(line);
  return sink.TakeLines();
}

// The lines written for LINE, and in `hidden` whether its report says that a
// tab hid its statement.
std::vector<std::string> Lines(std::string_view line, ConverterOptions options, bool* hidden) {
  RecordingSink sink;
  Converter converter(sink, options);
  converter.ConvertLine(line);
  const std::vector<std::string> all = sink.TakeAll();
  *hidden = all.back().find(" hidden by a tab") != std::string::npos;
  return WrittenLines(line, options);
}

TEST(TabIndent, ReportsAndTranslatesStatementsBehindTabs) {
  const struct {
    const char* source;
    bool hidden;  // reported in kReport
    std::vector<std::string> translated;
  } cases[] = {
      {"\tDO WHILE x", true, {"\tWHILE x"}},
      {"  \t ENDDO", true, {"  \t ENDWHILE"}},
      // Its two warning lines and its placeholder.
      {"\t\tSET RELATION TO", true, Behind("\t\t", PlainLines("SET RELATION TO"))},
      // The PICTURE stage counts the indent's bytes for its warning line.
      {"\t@ 1,1 GET x PICTURE '@!'",
       false,
       {"\t*!!! You Need To Translate Picture Functions Manually", "\t@ 1,1 GET x PICTURE '@!' "}},
      {"\t-1", true, {}},
      {"\tx = 1", false, {"\tx = 1"}},
      {"\t", false, {"\t"}},
      {" \t \t", false, {" \t \t"}},
      // A tab behind the statement's start is no indent.
      {"  DO WHILE\tx", false, {"  WHILE\tx"}},
      {"x\tDO WHILE y", false, {"x\tDO WHILE y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("source «") + c.source + "»");
    // As the line rules say, whatever the mode but kTranslate.
    const std::vector<std::string> kept = WrittenLines(c.source, {});
    bool hidden = false;
    EXPECT_EQ(Lines(c.source, {Abbreviations::kIgnore, TabIndent::kReport}, &hidden), kept);
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(WrittenLines(c.source, {Abbreviations::kIgnore, TabIndent::kTranslate}),
              c.translated);
  }
}

TEST(TabIndent, AbbreviationsBehindATabAreReportedWhenLookedFor) {
  for (Abbreviations abbreviations : {Abbreviations::kIgnore, Abbreviations::kReport}) {
    bool hidden = false;
    Lines("\tSELE 2", {abbreviations, TabIndent::kReport}, &hidden);
    EXPECT_EQ(hidden, abbreviations != Abbreviations::kIgnore);
  }
  EXPECT_EQ(WrittenLines("\tSELE 2", {Abbreviations::kExpand, TabIndent::kTranslate}),
            (std::vector<std::string>{"\t*!!! " + PlainWarning("SELECT 2")}));
}

}  // namespace
}  // namespace prg2zarvo
