// Lines whose indent holds a tab: kept as the line rules say, reported where
// the tab hides a statement, or translated behind the tabs as they stood.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "convert/converter.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::RecordingSink;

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
      {"\t\tSET RELATION TO",
       true,
       {"\t\t*!!! Zarvo Requires LINK TO Tablename/Alias to Unlink relationship",
        "\t\t*!!! You Must Complete Syntax On Your Own.", "\t\t* LINK TO ???"}},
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
            (std::vector<std::string>{"\t*!!! SELECT 2 -  Needs Alias"}));
}

}  // namespace
}  // namespace prg2zarvo
