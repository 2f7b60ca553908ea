/*
 * Builds file records by hand, renders them with RenderIndexPage and searches the returned HTML as
 * plain text. Result makes the records; CellsOf, StatusCellOf and FolderSummary cut out pieces of
 * the page to compare, so they depend on its exact markup, down to unquoted attributes and the
 * order of the parts of a row. The order of entries on the page is checked by comparing the
 * offsets at which they are found. The tests share no state; each renders a page of its own.
 */
#include "batch/site/index_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "batch/site/html_page.h"
#include "batch/site/site_tree.h"
#include "support/occurrences.h"

namespace prg2zarvo {
namespace {

using test_support::Occurrences;

// Makes a record with fixed line counts, 10 read and 11 written, so that totals over several
// records are easy to work out. Tests overwrite the fields that a case needs to differ, such as
// errors, work_left or placeholders.
FileRecord Result(const std::string& path, FileStatus status,
                  const std::vector<std::pair<Rule, Severity>>& diagnostics) {
  FileRecord result;
  result.path = path;
  result.output_path = path + ".pgm";
  result.status = status;
  result.lines_read = 10;
  result.lines_written = 11;
  result.has_page = status != FileStatus::kFailed;
  // Comes before work_left is set, which is taken from the warnings counted here. Notes are
  // counted too but add no work.
  for (const auto& [rule, severity] : diagnostics) result.counts.Add(rule, severity);
  // Each warning here left one line of work in the output.
  if (status != FileStatus::kFailed) result.work_left = result.counts.total_warnings;
  return result;
}

// The texts of the cells from `from` on up to the end of its paragraph.
std::vector<std::string> CellsOf(const std::string& index, std::size_t from) {
  // Gives an empty list when `from` is npos, since both searches below then find nothing. Without
  // a closing paragraph tag, `end` is npos and the cells run to the end of the page.
  std::vector<std::string> cells;
  const std::size_t end = index.find("</p>", from);
  for (std::size_t cell = index.find("<i", from); cell < end; cell = index.find("<i", cell + 1)) {
    // Skips to the end of the opening tag, as a cell may carry an attribute, like the class z on
    // the zeros of the folder rows.
    const std::size_t text = index.find('>', cell) + 1;
    cells.push_back(index.substr(text, index.find("</i>", text) - text));
  }
  return cells;
}

// The file row of `path`: the heading of the column that holds its status,
// and the status.
std::string StatusCellOf(const std::string& index, const std::string& path) {
  // The path is looked up as given, without escaping, so callers pass names that hold no markup
  // characters.
  const std::size_t row = index.find("data-p=\"" + path + "\"");
  if (row == std::string::npos) return "<missing>";
  const std::vector<std::string> headings = CellsOf(index, index.find("<p class=th>"));
  // Starts at the first cell that follows the closing span of the name. A failed file has a second
  // span inside its name for the reason, but that one is followed by another closing span and not
  // by a cell, so it doesn't match.
  const std::vector<std::string> cells = CellsOf(index, index.find("</span><i>", row));
  for (std::size_t i = 0; i < cells.size() && i < headings.size(); ++i) {
    // Passes over empty cells and plain numbers, for both of which the search gives npos. The
    // first cell with other text is the status, and the heading at the same index names its
    // column, so "Converted: converted" proves that the two line up.
    if (cells[i].find_first_not_of("0123456789") != std::string::npos) {
      return headings[i] + ": " + cells[i];
    }
  }
  return "<none>";
}

// The records are given out of order on purpose. The work left is 2 for b and c, 1 for a and 0 for
// d and e, so the expected order is b, c, a, d, e, with both ties settled by path.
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
  // Taking the failed file's lines away leaves four files that count, which gives 4 * 10 = 40
  // lines read and 4 * 11 = 44 written.
  results[3].errors = {"prg2zarvo: d.prg: Permission denied"};
  results[3].lines_read = results[3].lines_written = 0;
  // Goes by the index of the record, not by the order of display; the empty name is that of the
  // failed file, which has no page.
  const std::vector<std::string> pages = {"b.html", "a.html", "c.html", "", "e.html"};
  const std::string index = RenderIndexPage(results, pages, true);

  // The 5 warnings are 2 from b, 1 from a and 2 from c; the single note is a's.
  const struct {
    std::string id;
    long value;
  } kCounts[] = {{"files", 5},          {"converted", 2}, {"unchanged", 1},
                 {"skipped", 1},        {"failed", 1},    {"lines-read", 40},
                 {"lines-written", 44}, {"warnings", 5},  {"notes", 1}};
  for (const auto& c : kCounts) {
    SCOPED_TRACE(c.id);
    // The id in front and the closing tag behind pin the whole number, so a 4 can't pass for 40 or
    // 44.
    EXPECT_NE(index.find("id=\"count-" + c.id + "\">" + std::to_string(c.value) + "</td>"),
              std::string::npos);
  }
  EXPECT_NE(index.find("dry run"), std::string::npos);

  // By manual work left, ties by path; a failed file has no link but its reason.
  const std::size_t b = index.find("<a href=\"b.html\" title=\"b.prg\">b.prg</a>");
  const std::size_t c =
      index.find("<a href=\"c.html\" title=\"c &lt;x&gt;.prg\">c &lt;x&gt;.prg</a>");
  const std::size_t a = index.find("<a href=\"a.html\" title=\"a.prg\">a.prg</a>");
  const std::size_t d = index.find(
      "<span class=n>d.prg<br><span class=tag>prg2zarvo: d.prg: Permission denied</span></span>");
  // The closing span right after the link shows that no reason is added below the name of a
  // skipped file.
  const std::size_t e = index.find("<a href=\"e.html\" title=\"e.prg\">e.prg</a></span>");
  // The offsets must exist before they are compared: npos is the largest size_t, so a missing
  // entry would still count as coming later than the others.
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(d, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
  EXPECT_LT(a, d);
  EXPECT_LT(d, e);
  // A file's status stands in its own column.
  EXPECT_EQ(StatusCellOf(index, "b.prg"), "Converted: converted");
  EXPECT_EQ(StatusCellOf(index, "a.prg"), "Unchanged: unchanged");
  EXPECT_EQ(StatusCellOf(index, "d.prg"), "Failed: failed");
  EXPECT_EQ(StatusCellOf(index, "e.prg"), "Skipped: not overwritten");
  // Each file names its rules for the filter.
  EXPECT_NE(index.find("data-p=\"b.prg\" data-r=\"pack-removed zap-removed\">"), std::string::npos);

  EXPECT_NE(index.find("<tr id=\"rule-zap-removed\"><td><a href=\"rule-zap-removed.html\"><code>"
                       "zap-removed</code></a></td><td class=\"num\">3</td><td "
                       "class=\"num\">3</td><td class=\"num\">0</td>"),
            std::string::npos);
  // A rule that gave only notes still has a row in the table, while one that no file reported has
  // none.
  EXPECT_NE(index.find("<tr id=\"rule-colour-kept\">"), std::string::npos);
  EXPECT_EQ(index.find("<tr id=\"rule-link-operands\">"), std::string::npos);

  // Two charts: warnings per rule (three rules) and per file (three files).
  EXPECT_EQ(Occurrences(index, "<svg "), 2u);
  // The rules with bars are zap-removed, pack-removed and select-alias; colour-kept has only a
  // note and so no bar. The files with bars are a, b and c, as d and e have no warnings.
  EXPECT_EQ(Occurrences(index, "<rect class=\"bar\""), 6u);
  EXPECT_NE(index.find("<a href=\"rule-zap-removed.html\"><title>zap-removed: 3 warnings</title>"),
            std::string::npos);
  EXPECT_NE(index.find("<a href=\"c.html\"><title>c &lt;x&gt;.prg: 2 warnings</title>"),
            std::string::npos);
  EXPECT_EQ(index.find("style=\""), std::string::npos);
}

// A run that reports no warnings (--status) but leaves work never says
// nothing is left.
TEST(RenderIndexPage, WorkLeftWithoutWarningsIsNoNothingLeft) {
  // The three rows cover no work, the singular "item is" and the plural "items are".
  const struct {
    long work_left;
    const char* said;
  } kCases[] = {
      {0, "<p>No warnings: nothing is left to do by hand.</p>"},
      {1, "<p>No warnings reported by this run, but 1 open work item is left in the outputs.</p>"},
      {2864,
       "<p>No warnings reported by this run, but 2864 open work items are left in the "
       "outputs.</p>"},
  };
  for (const auto& c : kCases) {
    FileRecord record = Result("app/MAIN.prg", FileStatus::kEdited, {});
    // Result gives 0 here, as there are no diagnostics. Setting the field by hand is what makes
    // work without a warning.
    record.work_left = c.work_left;
    const std::string index = RenderIndexPage({record}, {"p/main.html"}, false);
    EXPECT_NE(index.find(c.said), std::string::npos) << c.work_left;
    // Checks both directions: the phrase must be there with no work left and must be absent
    // otherwise.
    EXPECT_EQ(index.find("nothing is left to do by hand") != std::string::npos, c.work_left == 0);
  }
}

// Of the 30 files, the five whose number is a multiple of 7 have no warnings and the other 25 have
// 1 to 6. That is more than the chart takes, so its limit of 20 is really reached.
TEST(RenderIndexPage, ChartsTheTwentyFilesWithTheMostWork) {
  std::vector<FileRecord> results;
  std::vector<std::string> pages;
  for (int i = 0; i < 30; ++i) {
    // Parentheses choose the constructor that takes a count and a value: i = 13 gives six copies
    // of the same warning, i = 14 none.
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

// The text of the summary of the folder whose anchor is `anchor`, without
// its bar.
std::string FolderSummary(const std::string& index, const std::string& anchor) {
  // The closing quote belongs to the search text, so "d-app" doesn't find "d-app__v2".
  const std::size_t at = index.find("id=\"" + anchor + "\"><summary>");
  if (at == std::string::npos) return "<missing " + anchor + ">";
  // Goes back to the start of the tag, so that an "open" before the id is part of the text
  // compared.
  const std::size_t start = index.rfind("<details", at);
  std::string summary = index.substr(start, index.find("</summary>", at) - start);
  const std::size_t meter = summary.find(" <meter ");
  if (meter != std::string::npos) {
    // The 8 is the length of the closing meter tag; the blank in front of the meter goes too, as
    // the search text starts with it.
    summary.erase(meter, summary.find("</meter>", meter) + 8 - meter);
  }
  return summary;
}

// Work left adds up from the warnings: main.prg 1, a.prg 1 and b.prg 2 make 4 for app/ and for the
// whole tree, of which 3 lie in v1/PRG/. The two notes, of b.prg and d.prg, stand in a column of
// their own.
TEST(RenderIndexPage, FolderTreeWithTotals) {
  const Severity w = Severity::kWarning;
  const Severity n = Severity::kNote;
  std::vector<FileRecord> records = {
      Result("app/main.prg", FileStatus::kConverted, {{Rule::kZapRemoved, w}}),
      Result("app/v1/PRG/a.prg", FileStatus::kConverted, {{Rule::kPackRemoved, w}}),
      Result("app/v1/PRG/b.prg", FileStatus::kUnchanged,
             {{Rule::kZapRemoved, w}, {Rule::kUnloadName, w}, {Rule::kColourKept, n}}),
      Result("app/v2/c.prg", FileStatus::kFailed, {}),
      Result("app/v2/deep/er/d.prg", FileStatus::kSkipped, {{Rule::kColourKept, n}}),
      Result("top.prg", FileStatus::kConverted, {}),
  };
  // Result doesn't set placeholders, so one is put on b.prg and must show up in v1/PRG/, in app/
  // and at the root.
  records[2].placeholders = 1;
  const std::vector<std::string> pages(records.size(), "p.html");
  const std::string index = RenderIndexPage(records, pages, false);

  // Files, converted, unchanged, skipped, failed, work left, placeholders,
  // notes.
  const struct {
    // An anchor is "d-" and the folder's path with each slash written as two underscores; the root
    // is "d-_". In this tree the root and app/ start open and the deeper folders closed.
    std::string anchor;
    std::string summary;
  } kFolders[] = {
      {"d-_",
       "<details open id=\"d-_\"><summary><span class=n>All files</span><i>6</i><i>3</i><i>1</i>"
       "<i>1</i><i>1</i><i>4</i><i>1</i><i>2</i>"},
      {"d-app",
       "<details open id=\"d-app\"><summary><span class=n>app/</span><i>5</i><i>2</i><i>1</i>"
       "<i>1</i><i>1</i><i>4</i><i>1</i><i>2</i>"},
      // A folder that holds one folder and no file shares its node.
      {"d-app__v1__PRG",
       "<details id=\"d-app__v1__PRG\"><summary><span class=n>v1/PRG/</span><i>2</i><i>1</i>"
       "<i>1</i><i class=z>0</i><i class=z>0</i><i>3</i><i>1</i><i>1</i>"},
      {"d-app__v2",
       "<details id=\"d-app__v2\"><summary><span class=n>v2/</span><i>2</i><i class=z>0</i>"
       "<i class=z>0</i><i>1</i><i>1</i><i class=z>0</i><i class=z>0</i><i>1</i>"},
      {"d-app__v2__deep__er",
       "<details id=\"d-app__v2__deep__er\"><summary><span class=n>deep/er/</span><i>1</i>"},
  };
  for (const auto& folder : kFolders) {
    SCOPED_TRACE(folder.anchor);
    // Compares just as much as the row gives, so a row may stop early, as the one for deep/er/
    // does after its first cell.
    EXPECT_EQ(FolderSummary(index, folder.anchor).substr(0, folder.summary.size()), folder.summary);
  }
  // The folder v1 holds nothing but PRG and so must have no node of its own. In contrast v2 holds
  // c.prg beside its folder and keeps one.
  EXPECT_EQ(index.find("id=\"d-app__v1\""), std::string::npos);
  // Each folder's bar measures its work against the most of the folders
  // beside it; its title gives its share of the folder around it.
  EXPECT_NE(index.find("v1/PRG/ <meter value=3 max=3 title=\"75% of the work left in the folder "
                       "around it\"></meter>"),
            std::string::npos);
  // The maximum is 3, from v1/PRG/, and not the 4 of app/ as a whole: main.prg is a file and no
  // folder to compare with. The 75% in the title above is 3 of those 4.
  EXPECT_NE(index.find("v2/ <meter value=0 max=3 "), std::string::npos);
  // Folders by name, then the folder's own files; within a folder by work left.
  const std::size_t v1 = index.find("id=\"d-app__v1__PRG\"");
  const std::size_t v2 = index.find("id=\"d-app__v2\"");
  const std::size_t b = index.find("data-p=\"app/v1/PRG/b.prg\"");
  const std::size_t a = index.find("data-p=\"app/v1/PRG/a.prg\"");
  const std::size_t main = index.find("data-p=\"app/main.prg\"");
  const std::size_t top = index.find("data-p=\"top.prg\"");
  // b.prg with 2 warnings comes before a.prg with 1, against the order of their names. main.prg
  // follows both folders of app/, and top.prg follows app/ itself.
  EXPECT_LT(v1, b);
  EXPECT_LT(b, a);
  EXPECT_LT(a, v2);
  EXPECT_LT(v2, main);
  EXPECT_LT(main, top);
  // The box that narrows the list is there only for a script to show;
  // without one, every file is listed.
  EXPECT_NE(index.find("<p class=filter hidden>"), std::string::npos);
  // Cuts from the tree up to the script, which leaves out the filter box that is rightly hidden.
  // The check for the script tag below matters for this cut too, since its offset sets the length.
  const std::size_t tree = index.find("<div class=tree>");
  EXPECT_EQ(index.substr(tree, index.find("<script>") - tree).find("hidden"), std::string::npos);
  EXPECT_NE(index.find("<script>"), std::string::npos);
}

TEST(RenderIndexPage, ColumnsForTheStatusesTheRunHas) {
  const std::vector<FileRecord> records = {
      Result("a.prg", FileStatus::kConverted, {}),
      Result("b.prg", FileStatus::kMerged, {}),
      Result("c.prg", FileStatus::kConflict, {}),
  };
  const std::string index = RenderIndexPage(records, {"a.html", "b.html", "c.html"}, false);
  // No record here is unchanged, skipped or failed, so those columns are missing, although the
  // other page in these tests that has such files shows them.
  EXPECT_EQ(CellsOf(index, index.find("<p class=th>")),
            (std::vector<std::string>{"Files", "Converted", "Merged", "Conflicts", "Work left",
                                      "Placeholders", "Notes"}));
  // The wording comes from StatusText, so this checks the column and not the phrase.
  EXPECT_EQ(StatusCellOf(index, "b.prg"),
            "Merged: " + std::string(StatusText(FileStatus::kMerged)));
  EXPECT_EQ(StatusCellOf(index, "c.prg"),
            "Conflicts: " + std::string(StatusText(FileStatus::kConflict)));
}

}  // namespace
}  // namespace prg2zarvo
