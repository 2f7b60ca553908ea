// The review site's pieces without a browser: escaping, page names, the file
// page built from a real conversion, the index and the rules page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "batch/diagnostic_collector.h"
#include "batch/diagnostic_log.h"
#include "batch/html_page.h"
#include "batch/html_site.h"
#include "batch/html_text.h"
#include "convert/converter.h"
#include "convert/line_writer.h"
#include "rules/rule.h"

namespace prg2zarvo {
namespace {

// Counts the places where `part` begins. The search goes on one character after each match's
// start, so overlapping matches count too: "aa" is found twice in "aaa". The tags searched for
// here can't overlap themselves, so for them the result is the number of tags.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Folds a page name so that names differing only in letter case compare equal. The cast to
// unsigned char is needed because tolower is undefined for negative values, which bytes from 0x80
// up have where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A control character becomes the visible symbol at U+2400 plus its code, so bell (7) gives
// U+2407; DEL has its own symbol, U+2421, and a tab stays. The NUL case passes its length, 7,
// since the string would otherwise end at the NUL. Its expected text is split in two literals
// because the hex escape would otherwise swallow the "e" of "end".
TEST(HtmlText, EscapesMarkupAndShowsControlCharacters) {
  const struct {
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

// Program text is read one byte to a character, so 0xE1 is a sharp s and not the start of a UTF-8
// sequence. Control characters come out in caret notation inside a span, unlike the symbols
// HtmlEscaped gives: the letter is the code with bit 0x40 flipped, so 0x01 gives ^A, 0x1A gives ^Z
// and 0x7F gives ^?.
TEST(HtmlText, DecodesProgramTextFromCodePage437) {
  const struct {
    std::string cp437;
    std::string html;
  } kCases[] = {
      {"? \"<b>\"", "? &quot;&lt;b&gt;&quot;"},
      {"\xB3\xC4\xDA", "\xE2\x94\x82\xE2\x94\x80\xE2\x94\x8C"},  // box drawing
      {"\x80\x81\xE1", "\xC3\x87\xC3\xBC\xC3\x9F"},              // C-cedilla, u-umlaut, sharp s
      {"\xFF", "\xC2\xA0"},                                      // no-break space
      {"x\x01y", "x<span class=\"ctl\">^A</span>y"},
      {"\x1A", "<span class=\"ctl\">^Z</span>"},
      {"\x7F", "<span class=\"ctl\">^?</span>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cp437);
    // A fresh string for each case, because AppendHtmlProgramText adds to what its target already
    // holds.
    std::string html;
    AppendHtmlProgramText(c.cp437, html);
    EXPECT_EQ(html, c.html);
  }
}

// A slash becomes two underscores, and a leading slash is dropped. An underscore in the path is
// itself written as _5F, which keeps "dir_x/y.prg" (dir_5Fx__y) apart from "dir/x/y.prg"
// (dir__x__y). Other special bytes become an underscore and two hex digits. A dot is encoded only
// at the front, so no page is a hidden file and "../up.prg" can't climb out of the site.
TEST(PageFileName, StaysInsideTheSiteAndKeepsPathsApart) {
  const struct {
    std::string path;
    std::string name;
  } kCases[] = {
      {"MAIN.prg", "MAIN.prg.html"},
      {"app/sub/MAIN.PRG", "app__sub__MAIN.PRG.html"},
      {"/abs/dir/x.prg", "abs__dir__x.prg.html"},
      {"../up.prg", "_2E.__up.prg.html"},
      {".hidden.prg", "_2Ehidden.prg.html"},
      {"a b&c.prg", "a_20b_26c.prg.html"},
      {"dir_x/y.prg", "dir_5Fx__y.prg.html"},
      {"caf\xC3\xA9.prg", "caf_C3_A9.prg.html"},
      {"<stdin>", "_3Cstdin_3E.html"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PageFileName(c.path), c.name);
  }

  // A deep path is cut below the file name limit and told apart by a hash.
  std::string deep;
  // Sixty times ten characters make a 600-character prefix. The two paths differ only in the
  // letter after it, far beyond the cut, so the shortened names can't be told apart by their
  // visible text.
  for (int i = 0; i < 60; ++i) deep += "directory/";
  const std::string first = PageFileName(deep + "A.prg");
  const std::string second = PageFileName(deep + "B.prg");
  EXPECT_LE(first.size(), 220u);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find('/'), std::string::npos);
}

// Names must differ even when letter case is ignored, since on some file systems MAIN and main are
// the same file and one page would overwrite the other. "index" and "RULES" are in the list
// because their plain names would fall on the site's own index.html and rules.html.
TEST(AssignPageNames, UniqueInAnyLetterCaseAndNeverAFixedPage) {
  const std::vector<std::string> paths = {"app/MAIN.prg",   "app/main.prg", "app/Main.prg",
                                          "app/MAIN.prg-2",  // would give the first rename
                                          "index",          "RULES",        "app/other.prg"};
  const std::vector<std::string> names = AssignPageNames(paths);
  // The checks below index into `names`, so a wrong size has to stop the test here.
  ASSERT_EQ(names.size(), paths.size());
  EXPECT_EQ(names[0], "app__MAIN.prg.html");  // the first of a shared name keeps it
  EXPECT_EQ(names[6], "app__other.prg.html");
  // Starting with the fixed pages makes a clash with them fail in the same way as a clash between
  // two files.
  std::set<std::string> seen = {"index.html", "rules.html"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(paths[i] + " -> " + names[i]);
    // insert reports false in `second` when the folded name is already in the set.
    EXPECT_TRUE(seen.insert(Lower(names[i])).second);
    EXPECT_EQ(names[i].find('/'), std::string::npos);
    EXPECT_NE(names[i].front(), '.');
  }
}

// Converts `lines` through the same chain of sinks as a job does, and
// renders the page.
struct Rendered {
  // `result` needs the limit when it is built, because the diagnostics it holds may go to a spill
  // file. RenderConversion gives the same limit to the page rows.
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
  // Each sink takes the next one when it is built, so the chain is set up from its end: the
  // converter hands its output to the collector, which passes lines on to the writer and records
  // diagnostics in the result and rows for the page.
  DiagnosticCollector collector(writer, rendered.result.diagnostics, &rows);
  Converter converter(collector);
  for (const std::string& line : lines) {
    // Has to come before ConvertLine, so that the output lines and diagnostics that follow are
    // credited to this source line.
    collector.BeginSourceLine(line);
    converter.ConvertLine(line);
  }
  writer.Flush();
  // No file is opened here, so the fields that a job would fill in are set by hand for the page to
  // show.
  rendered.result.path = "app/MAIN.prg";
  rendered.result.output_path = "app/MAIN.pgm";
  rendered.result.status = FileStatus::kConverted;
  rendered.result.lines_read = collector.lines_read();
  rendered.result.lines_written = collector.lines_written();
  // The rows live only in this function, so the page has to be rendered before it returns.
  rendered.page = RenderFilePage(rendered.result, rows, false);
  return rendered;
}

// The row group of source line `line`, from its start tag to its end tag.
std::string RowGroup(const std::string& page, int line) {
  const std::string start = "<tbody id=\"L" + std::to_string(line) + "\"";
  const std::size_t begin = page.find(start);
  // Gives a readable mismatch in the calling test, where substr would throw on a position past the
  // end.
  if (begin == std::string::npos) return "<missing>";
  const std::size_t end = page.find("</tbody>", begin);
  // Eight is the length of the closing tag, which belongs to the group.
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
  // A blank output line is a written line and takes a number, 4, whereas the dropped line after it
  // has an empty number cell.
  EXPECT_NE(RowGroup(page, 3).find("<td class=\"n\">4</td><td class=\"o b\"><span "
                                   "class=\"tag\">blank line</span></td>"),
            std::string::npos);
  EXPECT_NE(RowGroup(page, 4).find("<td class=\"n\"></td><td class=\"o x\"><span "
                                   "class=\"tag\">dropped: nothing written</span></td>"),
            std::string::npos);
  EXPECT_NE(RowGroup(page, 4).find("href=\"rules.html#set-deleted-removed\""), std::string::npos);
  // Source and output numbers meet again at 5: the extra line from USE is offset by the dropped
  // SET DELETED ON.
  EXPECT_EQ(RowGroup(page, 5),
            "<tbody id=\"L5\"><tr><th class=\"n\"><a href=\"#L5\">5</a></th>"
            "<td class=\"s\">? &quot;&lt;script&gt;alert(1)&lt;/script&gt;&quot;</td>"
            "<td class=\"n\">5</td><td class=\"o\">? "
            "&quot;&lt;script&gt;alert(1)&lt;/script&gt;&quot;</td></tr>\n</tbody>");
  // The PICTURE warning is written ahead of the statement, which keeps its indent.
  EXPECT_NE(RowGroup(page, 6).find("<td class=\"o w\">   *!!! Zarvo Can Use An Option Expression "
                                   "For Logicals</td>"),
            std::string::npos);
  // Byte 0xB3 is a vertical box line in code page 437 and arrives as the three UTF-8 bytes of
  // U+2502.
  EXPECT_NE(RowGroup(page, 7).find("? &quot;\xE2\x94\x82 &amp; <span class=\"ctl\">^A</span>"
                                   "&quot;</td>"),
            std::string::npos);

  // Every diagnostic is listed at the top as well, linked to its line.
  EXPECT_NE(page.find("<li><a href=\"#L2\">2:1</a> <span class=\"sev warning\">"),
            std::string::npos);
  // Holds only as long as the page uses list items for nothing but diagnostics.
  EXPECT_EQ(Count(page, "<li>"), static_cast<std::size_t>(r.result.diagnostics.size()));
  // One row group for each of the seven source lines, also for the one that wrote nothing.
  EXPECT_EQ(Count(page, "<tbody"), 7u);
  // Nothing of the program reaches the page as markup, and highlights are
  // classes, not styles.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("style=\""), std::string::npos);
  EXPECT_NE(page.find("<span id=\"lines-read\">7</span>"), std::string::npos);
}

TEST(RenderFilePage, LongFilesComeInBlocksOfRowsThatLineUp) {
  std::vector<std::string> lines;
  // Every tenth line is a ZAP, which gives 200 diagnostics among 2000 lines. Source line numbers
  // are i + 1.
  for (int i = 0; i < 2000; ++i) lines.push_back(i % 10 == 0 ? "ZAP" : "x = " + std::to_string(i));
  const Rendered r = RenderConversion(lines);
  EXPECT_EQ(Count(r.page, "<tbody"), 2000u);
  // The number of blocks is checked as a range, so the block size may shift a little: five to
  // seven blocks mean about 285 to 400 lines in each on average.
  const std::size_t chunks = Count(r.page, "<div class=\"chunk\"><table class=\"map\">");
  EXPECT_GE(chunks, 5u);
  EXPECT_LE(chunks, 7u);
  // Every block has the same columns; only the first has the header.
  EXPECT_EQ(Count(r.page, "<colgroup><col class=\"n\"><col><col class=\"n\"><col></colgroup>"),
            chunks);
  EXPECT_EQ(Count(r.page, "<thead>"), 1u);
  // Many diagnostics are folded away above the lines.
  EXPECT_NE(r.page.find("<details><summary>200 diagnostics</summary>"), std::string::npos);
  // The last line is "x = 1999", which stays unchanged, so its tag closes right after the id.
  EXPECT_NE(r.page.find("<tbody id=\"L2000\">"), std::string::npos);
  // Rows and diagnostics that went to spill files make the same page.
  EXPECT_EQ(RenderConversion(lines, 100).page, r.page);
}

// Without source lines the page says so in words and leaves out the table altogether.
TEST(RenderFilePage, EmptyFile) {
  const Rendered r = RenderConversion({});
  EXPECT_NE(r.page.find("The file holds no lines."), std::string::npos);
  EXPECT_EQ(r.page.find("<table class=\"map\">"), std::string::npos);
}

// Builds the record of one file for the index tests without converting anything. Each record gets
// 10 lines read and 11 written, which the expected totals build on, and all but failed files count
// as having a page.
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

// The five records cover each status, with a tie in warnings, a note and a path that needs
// escaping, so that one index can show the totals, the order of files, the rule table and the
// charts.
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
  // A failed file adds no lines, which leaves four files in the totals: 4 x 10 = 40 read and 4 x
  // 11 = 44 written.
  results[3].lines_read = results[3].lines_written = 0;
  // Page names go with the results by position. The failed file has an empty name, as it has no
  // page to link to.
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
    // The text on both sides of the number is part of the search, so a count of 5 can't be
    // satisfied by 50 or 15.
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
  // These have to be assertions: npos is the largest value of its type, so a missing entry would
  // still pass as the right side of the comparisons below.
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(d, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  // b and c have two warnings each and go by path; a has one, and its note doesn't lift it; d and
  // e have none and go by path again.
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
  EXPECT_LT(a, d);
  EXPECT_LT(d, e);

  EXPECT_NE(index.find("<tr id=\"rule-zap-removed\"><td><a href=\"rules.html#zap-removed\"><code>"
                       "zap-removed</code></a></td><td class=\"num\">3</td><td "
                       "class=\"num\">3</td><td class=\"num\">0</td>"),
            std::string::npos);
  EXPECT_NE(index.find("<tr id=\"rule-colour-kept\">"), std::string::npos);
  // A rule with no diagnostics in the run gets no row, while colour-kept above gets one for a
  // single note.
  EXPECT_EQ(index.find("<tr id=\"rule-link-operands\">"), std::string::npos);

  // Two charts: warnings per rule (three rules) and per file (three files).
  EXPECT_EQ(Count(index, "<svg "), 2u);
  // Three bars for the rules zap-removed, pack-removed and select-alias, and three for the files
  // a, b and c. colour-kept has only a note, so it gets no bar.
  EXPECT_EQ(Count(index, "<rect class=\"bar\""), 6u);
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
    // The parentheses pick the constructor that makes i % 7 copies of one pair, so the files have
    // from zero to six warnings. Five of the thirty have none, which leaves 25 with warnings,
    // enough for the cap of twenty to take effect.
    std::vector<std::pair<Rule, Severity>> diagnostics(static_cast<std::size_t>(i % 7),
                                                       {Rule::kZapRemoved, Severity::kWarning});
    results.push_back(
        Result("f" + std::to_string(i) + ".prg", FileStatus::kConverted, diagnostics));
    pages.push_back("f" + std::to_string(i) + ".html");
  }
  const std::string index = RenderIndexPage(results, pages, false);
  EXPECT_NE(index.find("The 20 files with the most warnings"), std::string::npos);
  EXPECT_EQ(Count(index, "<rect class=\"bar\""), 21u);  // one rule, twenty files
  // The last argument is false here, so the dry run text that the test before this one expects
  // must be absent.
  EXPECT_EQ(index.find("dry run"), std::string::npos);
}

// Goes through the rule table, so a new rule is checked without a change here. The section id is
// the bare rule id, the same anchor that the links to rules.html use.
TEST(RenderRulesPage, ExplainsEveryRuleAtItsAnchor) {
  const std::string page = RenderRulesPage();
  for (const RuleInfo& rule : ReportedRules()) {
    SCOPED_TRACE(rule.id);
    EXPECT_NE(page.find("<section class=\"rule\" id=\"" + std::string(rule.id) + "\">"),
              std::string::npos);
    // The description is escaped before the search, because a quote or an ampersand in it appears
    // in the page only in escaped form.
    EXPECT_NE(page.find(HtmlEscaped(rule.full_description)), std::string::npos);
  }
}

}  // namespace
}  // namespace prg2zarvo
