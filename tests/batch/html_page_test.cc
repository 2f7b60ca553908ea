// The review page of a file, built from a real conversion.
#include "batch/site/html_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "convert/converter.h"
#include "convert/line_writer.h"
#include "support/occurrences.h"
#include "support/plain_conversion.h"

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
  rendered.result.placeholders = rows.placeholders();
  rendered.page = RenderFilePage(rendered.result, rows, false);
  return rendered;
}

// The markup of source line `line`, up to where the next line or the end
// of its block begins.
std::string LineElement(const std::string& page, int line) {
  const std::string id = "id=" + std::to_string(line) + ">";
  std::size_t begin = page.find("<p\n" + id);
  if (begin == std::string::npos) begin = page.find("<div\n" + id);
  if (begin == std::string::npos) return "<missing>";
  std::size_t end = page.size();
  for (const char* next : {"<p\nid=", "<div\nid=", "</div>\n"}) {
    end = std::min(end, page.find(next, begin + 1));
  }
  return page.substr(begin, end - begin);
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

  // An unchanged line is written once; a changed one holds its source and
  // each of its output lines with its number.
  EXPECT_EQ(LineElement(page, 1), "<p\nid=1>* unchanged");
  // A warning line and a placeholder, and the diagnostic that links to the
  // rule's page; its message is the warning line's, not said twice.
  EXPECT_EQ(LineElement(page, 2),
            "<div\nid=2><p>USE<p class=w><b>2</b>*!!! " + test_support::PlainWarning("USE") +
                "<p class=p><b>3</b>* CLOSE TABLE ???"
                "<div class=d><i class=w>warning</i> "
                "<a href=rule-close-table-alias.html>[close-table-alias]</a></div></div>");
  EXPECT_NE(LineElement(page, 3).find("<p class=b><b>4</b><span class=tag>blank line</span>"),
            std::string::npos);
  EXPECT_NE(LineElement(page, 4).find("<p class=x><span class=tag>dropped: nothing written</span>"),
            std::string::npos);
  EXPECT_NE(LineElement(page, 4).find("<i class=n>note</i> SET DELETED line removed <a "
                                      "href=rule-set-deleted-removed.html>"),
            std::string::npos);
  // Program text is text, never markup; its quotes need no escape.
  EXPECT_EQ(LineElement(page, 5), "<p\nid=5>? \"&lt;script&gt;alert(1)&lt;/script&gt;\"");
  // The PICTURE warning is written ahead of the statement, which keeps its indent.
  EXPECT_NE(LineElement(page, 6).find("<p class=w><b>6</b>   *!!! Zarvo Can Use An Option "
                                      "Expression For Logicals<p>"),
            std::string::npos);
  EXPECT_NE(LineElement(page, 7).find("? \"\xE2\x94\x82 &amp; <span class=\"ctl\">^A</span>\""),
            std::string::npos);

  // Every diagnostic is listed at the top as well, linked to its line, and
  // the rules of the file with their counts.
  EXPECT_NE(page.find("<li><a href=#2>2:1</a> <i class=w>warning</i>"), std::string::npos);
  EXPECT_EQ(Occurrences(page, "<li>"), static_cast<std::size_t>(r.result.diagnostics.size()));
  EXPECT_NE(page.find("<a href=rule-close-table-alias.html><code>close-table-alias</code></a> 1"),
            std::string::npos);
  EXPECT_EQ(Occurrences(page, "<p\nid=") + Occurrences(page, "<div\nid="), 7u);
  // Its folder in the index.
  EXPECT_NE(page.find("<a href=\"index.html#d-app\">Folder app/</a>"), std::string::npos);
  // Nothing of the program reaches the page as markup, and highlights are
  // classes, not styles.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("style=\""), std::string::npos);
  EXPECT_NE(page.find("<span id=\"lines-read\">7</span>"), std::string::npos);
  EXPECT_NE(page.find("<span id=placeholders>1</span> placeholder,"), std::string::npos);
}

TEST(RenderFilePage, LongFilesComeInBlocksOfLines) {
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) lines.push_back(i % 10 == 0 ? "ZAP" : "x = " + std::to_string(i));
  const Rendered r = RenderConversion(lines);
  EXPECT_EQ(Occurrences(r.page, "<p\nid="), 1800u);
  EXPECT_EQ(Occurrences(r.page, "<div\nid="), 200u);
  const std::size_t chunks = Occurrences(r.page, "<div class=k>");
  EXPECT_GE(chunks, 4u);
  EXPECT_LE(chunks, 6u);
  // Only the first block has the header.
  EXPECT_EQ(Occurrences(r.page, "<div class=hd>"), 1u);
  // Many diagnostics are folded away above the lines.
  EXPECT_NE(r.page.find("<details><summary>200 diagnostics</summary>"), std::string::npos);
  EXPECT_NE(r.page.find("<p\nid=2000>"), std::string::npos);
  // Lines and diagnostics that went to spill files make the same page.
  EXPECT_EQ(RenderConversion(lines, 100).page, r.page);
}

TEST(RenderFilePage, EmptyFile) {
  const Rendered r = RenderConversion({});
  EXPECT_NE(r.page.find("The file holds no lines."), std::string::npos);
  EXPECT_EQ(r.page.find("<div class=map>"), std::string::npos);
}

}  // namespace
}  // namespace prg2zarvo
