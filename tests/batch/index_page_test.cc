#include "batch/index_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/occurrences.h"

namespace prg2zarvo {
namespace {

using test_support::Occurrences;

FileRecord Result(const std::string& path, FileStatus status,
                  const std::vector<std::pair<Rule, Severity>>& diagnostics) {
  FileRecord result;
  result.path = path;
  result.output_path = path + ".pgm";
  result.status = status;
  result.lines_read = 10;
  result.lines_written = 11;
  result.has_page = status != FileStatus::kFailed;
  for (const auto& [rule, severity] : diagnostics) result.counts.Add(rule, severity);
  return result;
}

TEST(RenderIndexPage, SummaryFilesByWorkRulesAndCharts) {
  const Severity w = Severity::kWarning;
  const Severity n = Severity::kNote;
  std::vector<FileRecord> results = {
      Result("b.prg", FileStatus::kConverted, {{Rule::kZapRemoved, w}, {Rule::kPackRemoved, w}}),
      Result("a.prg", FileStatus::kUnchanged, {{Rule::kZapRemoved, w}, {Rule::kColourKept, n}}),
      Result("c <x>.prg", FileStatus::kConverted,
             {{Rule::kZapRemoved, w}, {Rule::kSelectAlias, w}}),
      Result("d.prg", FileStatus::kFailed, {}),
      Result("e.prg", FileStatus::kSkipped, {}),
  };
  results[3].errors = {"prg2zarvo: d.prg: Permission denied"};
  results[3].lines_read = results[3].lines_written = 0;
  const std::vector<std::string> pages = {"b.html", "a.html", "c.html", "", "e.html"};
  const std::string index = RenderIndexPage(results, pages, true);

  const struct {
    std::string id;
    long value;
  } kCounts[] = {{"files", 5},          {"converted", 2}, {"unchanged", 1},
                 {"skipped", 1},        {"failed", 1},    {"lines-read", 40},
                 {"lines-written", 44}, {"warnings", 5},  {"notes", 1}};
  for (const auto& c : kCounts) {
    SCOPED_TRACE(c.id);
    EXPECT_NE(index.find("id=\"count-" + c.id + "\">" + std::to_string(c.value) + "</td>"),
              std::string::npos);
  }
  EXPECT_NE(index.find("dry run"), std::string::npos);

  // By manual work left, ties by path; a failed file has no link but its reason.
  const std::size_t b = index.find("<a href=\"b.html\">b.prg</a>");
  const std::size_t c = index.find("<a href=\"c.html\">c &lt;x&gt;.prg</a>");
  const std::size_t a = index.find("<a href=\"a.html\">a.prg</a>");
  const std::size_t d = index.find(
      "<td class=\"path\">d.prg</td><td>failed<br><span "
      "class=\"tag\">prg2zarvo: d.prg: Permission denied</span>");
  const std::size_t e = index.find("<a href=\"e.html\">e.prg</a></td><td>not overwritten");
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(d, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
  EXPECT_LT(a, d);
  EXPECT_LT(d, e);

  EXPECT_NE(index.find("<tr id=\"rule-zap-removed\"><td><a href=\"rules.html#zap-removed\"><code>"
                       "zap-removed</code></a></td><td class=\"num\">3</td><td "
                       "class=\"num\">3</td><td class=\"num\">0</td>"),
            std::string::npos);
  EXPECT_NE(index.find("<tr id=\"rule-colour-kept\">"), std::string::npos);
  EXPECT_EQ(index.find("<tr id=\"rule-link-operands\">"), std::string::npos);

  // Two charts: warnings per rule (three rules) and per file (three files).
  EXPECT_EQ(Occurrences(index, "<svg "), 2u);
  EXPECT_EQ(Occurrences(index, "<rect class=\"bar\""), 6u);
  EXPECT_NE(index.find("<a href=\"rules.html#zap-removed\"><title>zap-removed: 3 warnings</title>"),
            std::string::npos);
  EXPECT_NE(index.find("<a href=\"c.html\"><title>c &lt;x&gt;.prg: 2 warnings</title>"),
            std::string::npos);
  EXPECT_EQ(index.find("style=\""), std::string::npos);
}

TEST(RenderIndexPage, ChartsTheTwentyFilesWithTheMostWork) {
  std::vector<FileRecord> results;
  std::vector<std::string> pages;
  for (int i = 0; i < 30; ++i) {
    std::vector<std::pair<Rule, Severity>> diagnostics(static_cast<std::size_t>(i % 7),
                                                       {Rule::kZapRemoved, Severity::kWarning});
    results.push_back(
        Result("f" + std::to_string(i) + ".prg", FileStatus::kConverted, diagnostics));
    pages.push_back("f" + std::to_string(i) + ".html");
  }
  const std::string index = RenderIndexPage(results, pages, false);
  EXPECT_NE(index.find("The 20 files with the most warnings"), std::string::npos);
  EXPECT_EQ(Occurrences(index, "<rect class=\"bar\""), 21u);  // one rule, twenty files
  EXPECT_EQ(index.find("dry run"), std::string::npos);
}

}  // namespace
}  // namespace prg2zarvo
