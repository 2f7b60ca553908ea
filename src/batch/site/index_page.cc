/*
 * Builds the site's index as one HTML string. RenderIndexPage totals the records and sorts them by
 * work once, then has the Append functions add their sections to the same string in page order.
 * Records and page names are parallel: the indices in the work order and in the tree's folders are
 * valid for both, and an empty name means the file has no page to link to. The status columns of
 * the tree are chosen once, from the root's totals, and passed down so that the heading, folder
 * rows and file rows line up.
 */
#include "batch/site/index_page.h"

#include <algorithm>

#include "batch/core/code_page.h"
#include "batch/core/html_text.h"
#include "batch/core/version.h"
#include "batch/report/bar_chart.h"
#include "batch/site/html_page.h"
#include "batch/site/page_names.h"
#include "batch/site/site_tree.h"
#include "rules/rule.h"

namespace prg2zarvo {

namespace {

// The chart's title in AppendCharts spells this number out, so the two must change together.
constexpr std::size_t kFilesCharted = 20;
// Characters of a file label in the chart; longer paths keep their end.
constexpr std::size_t kChartLabelChars = 38;

// Files with fewer folders than this open below the root; deeper ones are
// folded, so that a large application shows its top levels at a glance.
constexpr int kDepthOpen = 1;

// At most `chars` characters of UTF-8 `text`, its end kept behind an ellipsis.
std::string TailOf(const std::string& text, std::size_t chars) {
  // Steps back from the end one character at a time, passing over UTF-8 continuation bytes
  // (10xxxxxx) so that the cut falls where a character begins. For "abcde" and 3, the fourth step
  // finds one character too many while i is 2, and the result is the ellipsis and "cde". The
  // ellipsis comes on top of `chars`.
  std::size_t count = 0;
  std::size_t i = text.size();
  while (i > 0) {
    std::size_t start = i - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (++count > chars) return "\xE2\x80\xA6" + text.substr(i);  // U+2026
    i = start;
  }
  return text;
}

void AppendSummary(const Summary& summary, std::string& out) {
  // Edited, merged and conflicting outputs exist only once files have been
  // finished by hand and converted again: their columns appear when some
  // output of the run has that status, as in the folder tree.
  const struct {
    // Becomes the end of the cell's id attribute, as in "count-files", so it must be unique in the
    // table.
    const char* id;
    const char* label;
    long value;
    // When false, the column is left out while its value is 0.
    bool always;
  } kCounts[] = {
      {"files", "Files", summary.files, true},
      {"converted", "Converted", summary.converted, true},
      {"unchanged", "Unchanged", summary.unchanged, true},
      {"edited", "Edited", summary.edited, false},
      {"merged", "Merged", summary.merged, false},
      {"conflicts", "Conflicts", summary.conflicts, false},
      {"skipped", "Skipped", summary.skipped, true},
      {"orphaned", "Orphaned", summary.orphaned, false},
      {"failed", "Failed", summary.failed, true},
      {"lines-read", "Lines read", summary.lines_read, true},
      {"lines-written", "Lines written", summary.lines_written, true},
      {"work-left", "Work left", summary.work_left, true},
      {"finished", "Finished", summary.finished, true},
      {"warnings", "Warnings", summary.warnings, true},
      {"notes", "Notes", summary.notes, true},
  };
  out += "<h2 id=\"summary\">Summary</h2>\n<table class=\"grid summary\">\n<thead><tr>";
  for (const auto& count : kCounts) {
    if (!count.always && count.value == 0) continue;
    out += "<th class=\"num\" scope=\"col\">";
    out += count.label;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody><tr>";
  for (const auto& count : kCounts) {
    // Must be the same test as in the heading loop, or the numbers would stand under the wrong
    // headings.
    if (!count.always && count.value == 0) continue;
    out += "<td class=\"num\" id=\"count-";
    out += count.id;
    out += "\">";
    out += GroupedNumber(count.value);
    out += "</td>";
  }
  out +=
      "</tr></tbody>\n</table>\n<p class=\"facts\">Unchanged: the output already held the "
      "conversion. Edited: finished by hand and kept, the conversion being the same. Merged: "
      "the hand edits and the new conversion put together. Conflicts: both changed the same "
      "lines, marked in the output. Skipped: left as it was, for the reason given with the "
      "file (an output prg2zarvo did not write, one changed while it ran, --no-merge). Work left: "
      "open work items (warning lines, placeholders and lines warned about, "
      "standing as they were written) in the outputs, to finish by hand; finished: outputs with "
      "none left. Warnings: the "
      "warnings reported by this run.</p>\n";
}

// A zero still gets its cell, marked with class z, so the cells after it keep their columns.
void AppendCell(long value, std::string& out) {
  out += value == 0 ? "<i class=z>" : "<i>";
  out += GroupedNumber(value);
  out += "</i>";
}

// The status columns the tree shows (indices of kStatusColumns): those of
// the statuses some file of the run has.
using ShownStatuses = std::vector<std::size_t>;

// Pass the totals of the whole run: a single folder's totals could lack a status found elsewhere.
// The indices come out ascending, which keeps the columns in the order of kStatusColumns.
ShownStatuses StatusesOf(const WorkTotals& run) {
  ShownStatuses shown;
  for (std::size_t i = 0; i < kStatusColumnCount; ++i) {
    if (run.by_status[i] > 0) shown.push_back(i);
  }
  return shown;
}

// The columns of the tree, in the order AppendTotals and AppendFile fill
// them.
void AppendTreeHeading(const ShownStatuses& shown, std::string& out) {
  out += "<p class=th><span class=n>Folder or file</span><i>Files</i>";
  for (const std::size_t i : shown) {
    out += "<i>";
    out += kStatusColumns[i].heading;
    out += "</i>";
  }
  out += "<i>Work left</i><i>Placeholders</i><i>Notes</i></p>\n";
}

void AppendTotals(const WorkTotals& totals, const ShownStatuses& shown, std::string& out) {
  AppendCell(totals.files, out);
  for (const std::size_t i : shown) AppendCell(totals.by_status[i], out);
  AppendCell(totals.work_left, out);
  AppendCell(totals.placeholders, out);
  AppendCell(totals.notes, out);
}

// Writes a file as one row of the tree. data-p carries the path and data-r the rule ids with
// spaces between them, the two things the filter box's label names. `first` is shared by both
// loops below, so the space is right even if the first loop writes nothing.
void AppendFile(const FileRecord& record, const std::string& page, const ShownStatuses& shown,
                std::string& out) {
  const std::string path = HtmlPath(record.path);
  out += "<p class=\"f";
  if (record.status == FileStatus::kFailed) out += " failed";
  out += "\" data-p=\"";
  out += path;
  out += "\" data-r=\"";
  bool first = true;
  for (const RuleInfo& rule : ReportedRules()) {
    if (record.counts.Of(rule.rule) == 0) continue;
    if (!first) out += ' ';
    first = false;
    out += rule.id;
  }
  // The rules of what is said about the output itself find the file too:
  // an output merged, or one in conflict.
  for (const Rule rule : record.output_rules) {
    // Skips a rule that the record also counts, so that an id written by the loop above is not
    // repeated.
    if (record.counts.Of(rule) != 0) continue;
    if (!first) out += ' ';
    first = false;
    out += RuleId(rule);
  }
  out += "\"><span class=n>";
  // The row shows the bare file name, since the folders around it give the rest; the link's title
  // holds the full path.
  const std::string name = HtmlPath(FileNameOf(record.path));
  if (!page.empty()) {
    out += "<a href=\"";
    AppendHtmlEscaped(page, out);
    out += "\" title=\"";
    out += path;
    out += "\">";
    out += name;
    out += "</a>";
  } else {
    out += name;
  }
  for (const std::string& error : record.errors) {
    out += "<br><span class=tag>";
    AppendHtmlEscaped(PathToUtf8(error), out);
    out += "</span>";
  }
  // The status in its own column, under the folders' count of it.
  out += "</span><i></i>";
  // Writes a cell for each shown column, empty where the status is not the file's. With three
  // columns and a match on the second, the row gets an empty cell, the status and an empty cell.
  for (const std::size_t i : shown) {
    if (kStatusColumns[i].status != record.status) {
      out += "<i></i>";
      continue;
    }
    out += "<i class=s>";
    out += StatusText(record.status);
    out += "</i>";
  }
  AppendCell(WorkLeftOf(record), out);
  AppendCell(record.placeholders, out);
  // Notes are what remains once warnings are taken off: 10 diagnostics with 7 warnings leave 3.
  AppendCell(record.counts.total - record.counts.total_warnings, out);
  out += "</p>\n";
}

// A bar beside a folder shows the work left in it against the folder
// beside it with the most (`most_beside`), so that where the work is shows
// at a glance; its title gives its share of `parent_work`, the work left in
// the folder around it.
void AppendFolder(const FolderNode& node, long parent_work, long most_beside,
                  const ShownStatuses& shown, const std::vector<FileRecord>& records,
                  const std::vector<std::string>& page_names, std::string& out) {
  // The root has depth 0, so it and the folders directly in it start open, and those from depth 2
  // on start closed.
  out += node.depth <= kDepthOpen ? "<details open id=\"" : "<details id=\"";
  AppendHtmlEscaped(FolderAnchor(node.key), out);
  out += "\"><summary><span class=n>";
  out += node.depth == 0 ? std::string("All files") : HtmlPath(node.label) + "/";
  // The root gets no bar. Elsewhere most_beside above 0 also guards the division below, because a
  // parent's total is expected to include its folders' work and so cannot be 0 then. A folder with
  // 30 items, beside one with 60 and in a parent with 120, gets a bar of 30 out of 60 and a title
  // of 25%; the percentage is rounded down.
  if (node.depth > 0 && most_beside > 0) {
    out += " <meter value=";
    AppendNumber(node.totals.work_left, out);
    out += " max=";
    AppendNumber(most_beside, out);
    out += " title=\"";
    AppendNumber(node.totals.work_left * 100 / parent_work, out);
    out += "% of the work left in the folder around it\"></meter>";
  }
  out += "</span>";
  AppendTotals(node.totals, shown, out);
  out += "</summary>\n";
  // Found in a pass of its own, as the first folder drawn already needs the maximum of them all.
  long most = 0;
  for (const FolderNode& folder : node.folders) most = std::max(most, folder.totals.work_left);
  for (const FolderNode& folder : node.folders) {
    AppendFolder(folder, node.totals.work_left, most, shown, records, page_names, out);
  }
  // node.files holds positions in `records`, which serve for `page_names` as well.
  for (const std::size_t i : node.files) AppendFile(records[i], page_names[i], shown, out);
  out += "</details>\n";
}

void AppendTree(const FolderNode& root, const std::vector<FileRecord>& records,
                const std::vector<std::string>& page_names, std::string& out) {
  out +=
      "<h2 id=\"files\">Files by folder</h2>\n<p class=\"facts\">Each folder with its totals; "
      "open one for its files, the most work left first. Work left: warning lines and "
      "placeholders in the output, to finish or remove by hand. Placeholders: the statements "
      "the conversion left to write by hand.</p>\n";
  AppendFilterBox("Files whose path or rule ids hold", out);
  out += "<div class=tree>\n";
  const ShownStatuses shown = StatusesOf(root.totals);
  AppendTreeHeading(shown, out);
  // The zeros stand for the missing parent and siblings; at depth 0 neither is used.
  AppendFolder(root, 0, 0, shown, records, page_names, out);
  out += "</div>\n";
}

// The vectors of the summary are read by position in ReportedRules(), so index i must mean the
// same rule in all of them.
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
    if (summary.rule_counts[i] == 0) continue;
    any = true;
    out += "<tr id=\"rule-";
    out += rules[i].id;
    out += "\"><td><a href=\"";
    out += RulePageName(rules[i].id);
    out += "\"><code>";
    out += rules[i].id;
    out += "</code></a></td><td class=\"num\">";
    out += GroupedNumber(summary.rule_counts[i]);
    out += "</td><td class=\"num\">";
    out += GroupedNumber(rule_warnings[i]);
    out += "</td><td class=\"num\">";
    out += GroupedNumber(rule_notes[i]);
    out += "</td><td>";
    AppendHtmlEscaped(rules[i].short_description, out);
    out += "</td></tr>\n";
  }
  // The span of 5 matches the five headings above.
  if (!any) out += "<tr><td colspan=\"5\">No diagnostics.</td></tr>\n";
  out += "</tbody>\n</table>\n";
}

void AppendCharts(const Summary& summary, const std::vector<FileRecord>& records,
                  const std::vector<std::string>& page_names, const std::vector<std::size_t>& order,
                  std::string& out) {
  const RuleTable& rules = ReportedRules();
  const std::vector<long>& rule_warnings = summary.rule_warnings;
  out += "<h2 id=\"charts\">Where the work is</h2>\n";
  out += "<div class=charts>\n";
  std::vector<Bar> bars;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rule_warnings[i] == 0) continue;
    // The bar's parts in order: its label, the longer text with the count, the page it links to
    // and its length.
    bars.push_back({std::string(rules[i].id),
                    std::string(rules[i].id) + ": " + std::to_string(rule_warnings[i]) +
                        (rule_warnings[i] == 1 ? " warning" : " warnings"),
                    RulePageName(rules[i].id), rule_warnings[i]});
  }
  // Both tests are needed: bars come from the warnings of this run, while work left is counted in
  // the outputs, and one can be zero without the other.
  if (bars.empty() && summary.work_left == 0) {
    out += "<p>No warnings: nothing is left to do by hand.</p>\n";
  } else {
    // A run that reports no warnings (--status) may still leave work.
    if (bars.empty()) {
      out += "<p>No warnings reported by this run, but ";
      AppendNumber(summary.work_left, out);
      out += summary.work_left == 1 ? " open work item is" : " open work items are";
      out += " left in the outputs.</p>\n";
    } else {
      AppendBarChart("Warnings per rule", bars, out);
    }
    bars.clear();
    for (const std::size_t i : order) {
      const long warnings = WorkLeftOf(records[i]);
      // Leaving the loop at the first file without work relies on `order` putting the files with
      // the most work first. The same break stops the list at kFilesCharted bars.
      if (warnings == 0 || bars.size() == kFilesCharted) break;
      // Converted first, because TailOf counts characters of UTF-8.
      const std::string path = PathToUtf8(records[i].path);
      bars.push_back(
          {TailOf(path, kChartLabelChars),
           path + ": " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings"),
           page_names[i], warnings});
    }
    // The title speaks of the top 20 when the list is full and there are more files than that.
    // With 25 files of which 12 have work, or with exactly 20 files, it is "Warnings per file".
    AppendBarChart(records.size() > kFilesCharted && bars.size() == kFilesCharted
                       ? "The 20 files with the most warnings"
                       : "Warnings per file",
                   bars, out);
  }
  out += "</div>\n";
}

}  // namespace

// `page_names` must be as long as `records` and in the same order, since it is read by the same
// index. `runs` feeds the burn-down section alone.
std::string RenderIndexPage(const std::vector<FileRecord>& records,
                            const std::vector<std::string>& page_names, bool dry_run,
                            const std::vector<HistoryEntry>& runs) {
  const Summary summary = Summarize(records);
  // Shared by the chart and the tree, so both list files in the same order.
  const std::vector<std::size_t> order = WorkOrder(records);

  std::string out = PageStart("prg2zarvo review", PageKind::kLists);
  // The version macro must expand to a string literal, as it is joined to the text before it at
  // compile time.
  out += "<h1>prg2zarvo review</h1>\n<p class=\"facts\">prg2zarvo " PRG2ZARVO_VERSION;
  if (dry_run) out += " &middot; dry run: no output was written";
  out += "</p>\n";
  AppendSummary(summary, out);
  AppendCharts(summary, records, page_names, order, out);
  AppendBurnDown(runs, out);
  AppendRuleTable(summary, out);
  AppendTree(BuildFolderTree(records, order), records, page_names, out);
  // Placed after the tree, so the rows to be filtered are already in the document when the script
  // is reached.
  out += FilterScript();
  out += kPageEnd;
  return out;
}

}  // namespace prg2zarvo
