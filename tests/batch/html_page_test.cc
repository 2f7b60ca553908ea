// The review page of a file, built from a real conversion.
#include "batch/html_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/diagnostic_collector.h"
#include "convert/converter.h"
#include "convert/line_writer.h"
#include "support/occurrences.h"

namespace prg2zarvo {
namespace {

using test_support::Occurrences;

// Converts `lines` through the same chain of sinks as a job does, and
// renders the page.
struct Rendered {
  explicit Rendered(std::size_t memory_limit) : result(memory_limit) {}
  FileResult result;
  std::string page;
};

// `memory_limit` is the memory of the spill buffers behind the page.
Rendered RenderConversion(const std::vector<std::string>& lines,
                          std::size_t memory_limit = kDefaultSpillMemory) {
  Rendered rendered(memory_limit);
  StringSink bytes;
  LineWriter writer(bytes);
  PageRows rows(memory_limit);
  DiagnosticCollector collector(writer, rendered.result.diagnostics, &rows);
  Converter converter(collector);
  for (const std::string& line : lines) {
    collector.BeginSourceLine(line);
    converter.ConvertLine(line);
  }
  writer.Flush();
  rendered.result.path = "app/MAIN.prg";
  rendered.result.output_path = "app/MAIN.pgm";
  rendered.result.status = FileStatus::kConverted;
  rendered.result.lines_read = collector.lines_read();
  rendered.result.lines_written = collector.lines_written();
  rendered.page = RenderFilePage(rendered.result, rows, false);
  return rendered;
}

// The row group of source line `line`, from its start tag to its end tag.
std::string RowGroup(const std::string& page, int line) {
  const std::string start = "<tbody id=\"L" + std::to_string(line) + "\"";
  const std::size_t begin = page.find(start);
  if (begin == std::string::npos) return "<missing>";
  const std::size_t end = page.find("</tbody>", begin);
  return page.substr(begin, end + 8 - begin);
}

TEST(RenderFilePage, ShowsEachSourceLineBesideItsOutputLines) {
  const Rendered r = RenderConversion({
      "* unchanged",
      "USE",
      "SET SAFETY OFF",
      "SET DELETED ON",
      "? \"<script>alert(1)</script>\"",
      "   @ 1,1 GET ok PICTURE 'L'",
      "? \"\xB3 & \x01\"",
  });
  const std::string& page = r.page;

  EXPECT_EQ(RowGroup(page, 1),
            "<tbody id=\"L1\"><tr><th class=\"n\"><a href=\"#L1\">1</a></th>"
            "<td class=\"s\">* unchanged</td><td class=\"n\">1</td>"
            "<td class=\"o\">* unchanged</td></tr>\n</tbody>");
  // A warning line and a placeholder: the source line spans both rows, and
  // its diagnostic links to the rule's explanation.
  EXPECT_EQ(RowGroup(page, 2),
            "<tbody id=\"L2\" class=\"c\"><tr><th class=\"n\" rowspan=\"2\"><a "
            "href=\"#L2\">2</a></th><td class=\"s\" rowspan=\"2\">USE</td>"
            "<td class=\"n\">2</td><td class=\"o w\">*!!! Zarvo Requires Alias TO CLOSE "
            "TABLE</td></tr>\n"
            "<tr><td class=\"n\">3</td><td class=\"o p\">* CLOSE TABLE ???"
            "</td></tr>\n"
            "<tr class=\"d\"><td></td><td colspan=\"3\"><span class=\"sev warning\">warning</span> "
            "Zarvo Requires Alias TO CLOSE TABLE <a class=\"rule\" "
            "href=\"rules.html#close-table-alias\">[close-table-alias]</a></td></tr>\n"
            "</tbody>");
  EXPECT_NE(RowGroup(page, 3).find("<td class=\"n\">4</td><td class=\"o b\"><span "
                                   "class=\"tag\">blank line</span></td>"),
            std::string::npos);
  EXPECT_NE(RowGroup(page, 4).find("<td class=\"n\"></td><td class=\"o x\"><span "
                                   "class=\"tag\">dropped: nothing written</span></td>"),
            std::string::npos);
  EXPECT_NE(RowGroup(page, 4).find("href=\"rules.html#set-deleted-removed\""), std::string::npos);
  EXPECT_EQ(RowGroup(page, 5),
            "<tbody id=\"L5\"><tr><th class=\"n\"><a href=\"#L5\">5</a></th>"
            "<td class=\"s\">? &quot;&lt;script&gt;alert(1)&lt;/script&gt;&quot;</td>"
            "<td class=\"n\">5</td><td class=\"o\">? "
            "&quot;&lt;script&gt;alert(1)&lt;/script&gt;&quot;</td></tr>\n</tbody>");
  // The PICTURE warning is written ahead of the statement, which keeps its indent.
  EXPECT_NE(RowGroup(page, 6).find("<td class=\"o w\">   *!!! Zarvo Can Use An Option Expression "
                                   "For Logicals</td>"),
            std::string::npos);
  EXPECT_NE(RowGroup(page, 7).find("? &quot;\xE2\x94\x82 &amp; <span class=\"ctl\">^A</span>"
                                   "&quot;</td>"),
            std::string::npos);

  // Every diagnostic is listed at the top as well, linked to its line.
  EXPECT_NE(page.find("<li><a href=\"#L2\">2:1</a> <span class=\"sev warning\">"),
            std::string::npos);
  EXPECT_EQ(Occurrences(page, "<li>"), static_cast<std::size_t>(r.result.diagnostics.size()));
  EXPECT_EQ(Occurrences(page, "<tbody"), 7u);
  // Nothing of the program reaches the page as markup, and highlights are
  // classes, not styles.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("style=\""), std::string::npos);
  EXPECT_NE(page.find("<span id=\"lines-read\">7</span>"), std::string::npos);
}

TEST(RenderFilePage, LongFilesComeInBlocksOfRowsThatLineUp) {
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) lines.push_back(i % 10 == 0 ? "ZAP" : "x = " + std::to_string(i));
  const Rendered r = RenderConversion(lines);
  EXPECT_EQ(Occurrences(r.page, "<tbody"), 2000u);
  const std::size_t chunks = Occurrences(r.page, "<div class=\"chunk\"><table class=\"map\">");
  EXPECT_GE(chunks, 5u);
  EXPECT_LE(chunks, 7u);
  // Every block has the same columns; only the first has the header.
  EXPECT_EQ(
      Occurrences(r.page, "<colgroup><col class=\"n\"><col><col class=\"n\"><col></colgroup>"),
      chunks);
  EXPECT_EQ(Occurrences(r.page, "<thead>"), 1u);
  // Many diagnostics are folded away above the lines.
  EXPECT_NE(r.page.find("<details><summary>200 diagnostics</summary>"), std::string::npos);
  EXPECT_NE(r.page.find("<tbody id=\"L2000\">"), std::string::npos);
  // Rows and diagnostics that went to spill files make the same page.
  EXPECT_EQ(RenderConversion(lines, 100).page, r.page);
}

TEST(RenderFilePage, EmptyFile) {
  const Rendered r = RenderConversion({});
  EXPECT_NE(r.page.find("The file holds no lines."), std::string::npos);
  EXPECT_EQ(r.page.find("<table class=\"map\">"), std::string::npos);
}

}  // namespace
}  // namespace prg2zarvo
