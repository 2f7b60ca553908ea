/*
 * Builds the index page of a run's HTML report as one string: total counts, a table of files, a
 * table of rules and bar charts. RenderIndexPage sums the records once and sorts them once, then
 * hands the same summary and rows to the section writers, which append to the shared string in
 * page order. The rows point into the caller's vectors rather than copying them. Rule figures are
 * matched to rules by position, so the summary's vectors must follow the order of ReportedRules().
 */
#include "batch/index_page.h"

#include <algorithm>

#include "batch/bar_chart.h"
#include "batch/code_page.h"
#include "batch/html_page.h"
#include "batch/html_text.h"
#include "batch/version.h"
#include "rules/rule.h"

namespace prg2zarvo {

namespace {

// AppendCharts spells this number out in the title "The 20 files with the most warnings", so a new
// value needs a new title too.
constexpr std::size_t kFilesCharted = 20;
// Characters of a file label in the chart; longer paths keep their end.
constexpr std::size_t kChartLabelChars = 38;

// Borrows its record and page name from the vectors given to RenderIndexPage, so a row is valid
// only while those vectors live and keep their elements in place.
struct FileRow {
  const FileRecord* result;
  const std::string* page;
  long warnings;
};

// The files by manual work left, most first, then by path.
std::vector<FileRow> FilesByWork(const std::vector<FileRecord>& records,
                                 const std::vector<std::string>& page_names) {
  std::vector<FileRow> rows;
  rows.reserve(records.size());
  // The two vectors run in parallel: page_names[i] belongs to records[i], so page_names must be at
  // least as long as records.
  for (std::size_t i = 0; i < records.size(); ++i) {
    rows.push_back({&records[i], &page_names[i], ManualWork(records[i])});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const FileRow& a, const FileRow& b) {
    // AppendCharts relies on this descending order to stop at the first file without warnings. The
    // path breaks ties between files with equal counts.
    if (a.warnings != b.warnings) return a.warnings > b.warnings;
    return a.result->path < b.result->path;
  });
  return rows;
}

// At most `chars` characters of UTF-8 `text`, its end kept behind an ellipsis.
std::string TailOf(const std::string& text, std::size_t chars) {
  // Walks back one character at a time. With "abcdef" and chars 3, f, e and d are counted and i is
  // 3; c makes the count 4, so the result is the ellipsis and "def". The ellipsis comes on top of
  // the characters kept, and text of exactly chars characters is returned whole.
  std::size_t count = 0;
  std::size_t i = text.size();
  while (i > 0) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so start moves back to the lead byte
    // and the cut does not split a character.
    std::size_t start = i - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (++count > chars) return "\xE2\x80\xA6" + text.substr(i);  // U+2026
    i = start;
  }
  return text;
}

void AppendSummary(const Summary& summary, std::string& out) {
  // One table drives both the header and the body row, so labels and values stay in the same
  // columns. Each id also becomes part of the cell's anchor, such as count-lines-read.
  const struct {
    const char* id;
    const char* label;
    long value;
  } kCounts[] = {
      {"files", "Files", summary.files},
      {"converted", "Converted", summary.converted},
      {"unchanged", "Unchanged", summary.unchanged},
      {"skipped", "Skipped", summary.skipped},
      {"failed", "Failed", summary.failed},
      {"lines-read", "Lines read", summary.lines_read},
      {"lines-written", "Lines written", summary.lines_written},
      {"warnings", "Warnings", summary.warnings},
      {"notes", "Notes", summary.notes},
  };
  out += "<h2 id=\"summary\">Summary</h2>\n<table class=\"grid summary\">\n<thead><tr>";
  for (const auto& count : kCounts) {
    out += "<th class=\"num\" scope=\"col\">";
    out += count.label;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody><tr>";
  for (const auto& count : kCounts) {
    out += "<td class=\"num\" id=\"count-";
    out += count.id;
    out += "\">";
    AppendNumber(count.value, out);
    out += "</td>";
  }
  out +=
      "</tr></tbody>\n</table>\n<p class=\"facts\">Unchanged: the output already held the "
      "conversion. Skipped: the output was changed since prg2zarvo wrote it and was not "
      "overwritten. Warnings: warning lines and placeholders in the output, to finish or remove "
      "by hand.</p>\n";
}

void AppendFileTable(const std::vector<FileRow>& rows, std::string& out) {
  out +=
      "<h2 id=\"files\">Files by manual work left</h2>\n<table class=\"grid\">\n<thead><tr>"
      "<th scope=\"col\">File</th><th scope=\"col\">Status</th>"
      "<th class=\"num\" scope=\"col\">Warnings</th><th class=\"num\" scope=\"col\">Notes</th>"
      "<th class=\"num\" scope=\"col\">Lines read</th>"
      "<th class=\"num\" scope=\"col\">Lines written</th></tr></thead>\n<tbody>\n";
  for (const FileRow& row : rows) {
    const FileRecord& result = *row.result;
    out += result.status == FileStatus::kFailed ? "<tr class=\"failed\">" : "<tr>";
    out += "<td class=\"path\">";
    // An empty page name marks a file without a page to link to: its path is shown as plain text.
    if (!row.page->empty()) {
      out += "<a href=\"";
      AppendHtmlEscaped(*row.page, out);
      out += "\">";
      out += HtmlPath(result.path);
      out += "</a>";
    } else {
      out += HtmlPath(result.path);
    }
    out += "</td><td>";
    out += StatusText(result.status);
    for (const std::string& error : result.errors) {
      out += "<br><span class=\"tag\">";
      AppendHtmlEscaped(PathToUtf8(error), out);
      out += "</span>";
    }
    out += "</td><td class=\"num\">";
    AppendNumber(row.warnings, out);
    out += "</td><td class=\"num\">";
    // Notes are what remains of the total: 7 diagnostics with 3 counted as manual work show 4
    // notes.
    AppendNumber(result.counts.total - row.warnings, out);
    out += "</td><td class=\"num\">";
    AppendNumber(result.lines_read, out);
    out += "</td><td class=\"num\">";
    AppendNumber(result.lines_written, out);
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

void AppendRuleTable(const Summary& summary, std::string& out) {
  const RuleTable& rules = ReportedRules();
  const std::vector<long>& rule_warnings = summary.rule_warnings;
  const std::vector<long>& rule_notes = summary.rule_notes;
  out +=
      "<h2 id=\"rules\">Diagnostics by rule</h2>\n<table class=\"grid\">\n<thead><tr>"
      "<th scope=\"col\">Rule</th><th class=\"num\" scope=\"col\">Count</th>"
      "<th class=\"num\" scope=\"col\">Warnings</th><th class=\"num\" scope=\"col\">Notes</th>"
      "<th scope=\"col\">What happened</th></tr></thead>\n<tbody>\n";
  bool any = false;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Rules that reported nothing get no row; if that leaves none, one row spanning the five
    // columns says so.
    if (summary.rule_counts[i] == 0) continue;
    any = true;
    out += "<tr id=\"rule-";
    out += rules[i].id;
    out += "\"><td><a href=\"rules.html#";
    out += rules[i].id;
    out += "\"><code>";
    out += rules[i].id;
    out += "</code></a></td><td class=\"num\">";
    AppendNumber(summary.rule_counts[i], out);
    out += "</td><td class=\"num\">";
    AppendNumber(rule_warnings[i], out);
    out += "</td><td class=\"num\">";
    AppendNumber(rule_notes[i], out);
    out += "</td><td>";
    AppendHtmlEscaped(rules[i].short_description, out);
    out += "</td></tr>\n";
  }
  if (!any) out += "<tr><td colspan=\"5\">No diagnostics.</td></tr>\n";
  out += "</tbody>\n</table>\n";
}

void AppendCharts(const Summary& summary, const std::vector<FileRow>& rows, std::string& out) {
  const RuleTable& rules = ReportedRules();
  const std::vector<long>& rule_warnings = summary.rule_warnings;
  out += "<h2 id=\"charts\">Where the work is</h2>\n";
  std::vector<Bar> bars;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rule_warnings[i] == 0) continue;
    bars.push_back({std::string(rules[i].id),
                    std::string(rules[i].id) + ": " + std::to_string(rule_warnings[i]) +
                        (rule_warnings[i] == 1 ? " warning" : " warnings"),
                    "rules.html#" + std::string(rules[i].id), rule_warnings[i]});
  }
  if (bars.empty()) {
    out += "<p>No warnings: nothing is left to do by hand.</p>\n";
  } else {
    AppendBarChart("Warnings per rule", bars, out);
    bars.clear();
    for (const FileRow& row : rows) {
      // Rows are sorted by warnings, most first, so the first zero means the rest are zero too:
      // counts of 5, 2, 0, 0 give two bars.
      if (row.warnings == 0 || bars.size() == kFilesCharted) break;
      const std::string path = PathToUtf8(row.result->path);
      bars.push_back({TailOf(path, kChartLabelChars),
                      path + ": " + std::to_string(row.warnings) +
                          (row.warnings == 1 ? " warning" : " warnings"),
                      *row.page, row.warnings});
    }
    // The title names the limit only when there are more files than the limit and the chart is
    // full. With 25 files of which 3 have warnings, the chart shows 3 bars under the plain title.
    AppendBarChart(rows.size() > kFilesCharted && bars.size() == kFilesCharted
                       ? "The 20 files with the most warnings"
                       : "Warnings per file",
                   bars, out);
  }
}

}  // namespace

std::string RenderIndexPage(const std::vector<FileRecord>& records,
                            const std::vector<std::string>& page_names, bool dry_run) {
  const Summary summary = Summarize(records);
  const std::vector<FileRow> rows = FilesByWork(records, page_names);

  std::string out = PageStart("prg2zarvo review");
  out += "<h1>prg2zarvo review</h1>\n<p class=\"facts\">prg2zarvo " PRG2ZARVO_VERSION;
  if (dry_run) out += " &middot; dry run: no output was written";
  out += "</p>\n";
  AppendSummary(summary, out);
  AppendFileTable(rows, out);
  AppendRuleTable(summary, out);
  AppendCharts(summary, rows, out);
  out += kPageEnd;
  return out;
}

}  // namespace prg2zarvo
