#include "batch/html_site.h"

#include <algorithm>
#include <unordered_set>

#include "batch/code_page.h"
#include "batch/content_hash.h"
#include "batch/file_error.h"
#include "batch/html_page.h"
#include "batch/html_text.h"
#include "batch/summary.h"
#include "batch/version.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"
#include "rules/rule.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kPageSuffix = ".html";
// Well below the 255 bytes a file name may have, with room for "-N" and
// the temporary file's ".NAME.prg2zarvo-tmp-XXXXXX" while it is written.
constexpr std::size_t kMaxStem = 200;
constexpr std::size_t kFilesCharted = 20;
// Characters of a file label in the chart; longer paths keep their end.
constexpr std::size_t kChartLabelChars = 38;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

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
  for (std::size_t i = 0; i < records.size(); ++i) {
    rows.push_back({&records[i], &page_names[i], ManualWork(records[i])});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const FileRow& a, const FileRow& b) {
    if (a.warnings != b.warnings) return a.warnings > b.warnings;
    return a.result->path < b.result->path;
  });
  return rows;
}

struct Bar {
  std::string label;  // UTF-8
  std::string title;  // UTF-8, the tooltip
  std::string href;   // may be empty
  long value;
};

// At most `chars` characters of UTF-8 `text`, its end kept behind an ellipsis.
std::string TailOf(const std::string& text, std::size_t chars) {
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

// A horizontal bar chart as inline SVG: labels at the left, bars scaled to
// the largest value, each value behind its bar.
void AppendBarChart(std::string_view caption, const std::vector<Bar>& bars, std::string& out) {
  constexpr long kLabelWidth = 290;
  constexpr long kBarSpace = 400;
  constexpr long kRow = 22;
  constexpr long kWidth = kLabelWidth + 10 + kBarSpace + 50;
  long max = 1;
  for (const Bar& bar : bars) max = std::max(max, bar.value);
  const long height = static_cast<long>(bars.size()) * kRow + 8;

  out += "<figure>\n<figcaption>";
  AppendHtmlEscaped(caption, out);
  out += "</figcaption>\n<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"";
  AppendNumber(kWidth, out);
  out += "\" height=\"";
  AppendNumber(height, out);
  out += "\" viewBox=\"0 0 ";
  AppendNumber(kWidth, out);
  out += ' ';
  AppendNumber(height, out);
  out += "\" role=\"img\" aria-label=\"";
  AppendHtmlEscaped(caption, out);
  out += "\">\n";
  long y = 4;
  for (const Bar& bar : bars) {
    const long width = std::max(2L, bar.value * kBarSpace / max);
    if (!bar.href.empty()) {
      out += "<a href=\"";
      AppendHtmlEscaped(bar.href, out);
      out += "\">";
    } else {
      out += "<g>";
    }
    out += "<title>";
    AppendHtmlEscaped(bar.title, out);
    out += "</title><text x=\"";
    AppendNumber(kLabelWidth, out);
    out += "\" y=\"";
    AppendNumber(y + 13, out);
    out += "\" text-anchor=\"end\">";
    AppendHtmlEscaped(bar.label, out);
    out += "</text><rect class=\"bar\" x=\"";
    AppendNumber(kLabelWidth + 10, out);
    out += "\" y=\"";
    AppendNumber(y + 2, out);
    out += "\" width=\"";
    AppendNumber(width, out);
    out += "\" height=\"15\"/>";
    out += bar.href.empty() ? "</g>" : "</a>";
    out += "<text x=\"";
    AppendNumber(kLabelWidth + 10 + width + 6, out);
    out += "\" y=\"";
    AppendNumber(y + 13, out);
    out += "\">";
    AppendNumber(bar.value, out);
    out += "</text>\n";
    y += kRow;
  }
  out += "</svg>\n</figure>\n";
}

void AppendSummary(const Summary& summary, long warnings, long notes, std::string& out) {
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
      {"warnings", "Warnings", warnings},
      {"notes", "Notes", notes},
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
    AppendNumber(result.counts.total - row.warnings, out);
    out += "</td><td class=\"num\">";
    AppendNumber(result.lines_read, out);
    out += "</td><td class=\"num\">";
    AppendNumber(result.lines_written, out);
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

}  // namespace

std::string PageFileName(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string_view rest = path;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string stem;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || (c == '.' && i > 0);
    if (plain) {
      stem += static_cast<char>(c);
    } else if (c == '/') {
      stem += "__";
    } else {
      stem += '_';
      stem += kHex[c >> 4];
      stem += kHex[c & 15];
    }
  }
  if (stem.empty()) stem = "_";
  if (stem.size() > kMaxStem) {
    stem.resize(kMaxStem - 17);
    stem += '-';
    stem += HashHex(HashBytes(path));
  }
  return stem + std::string(kPageSuffix);
}

std::vector<std::string> AssignPageNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) names.push_back(PageFileName(path));

  // A name is kept when no other file and no fixed page has it in any
  // letter case; of names that are shared, the first keeps it.
  std::unordered_map<std::string, int> uses;
  for (const std::string& name : names) ++uses[Lower(name)];
  std::unordered_set<std::string> taken = {kIndexPageName, kRulesPageName};
  for (const auto& [lower, count] : uses) {
    if (count == 1) taken.insert(lower);
  }
  std::unordered_set<std::string> first_given;
  for (std::string& name : names) {
    const std::string lower = Lower(name);
    if (uses[lower] == 1 && lower != kIndexPageName && lower != kRulesPageName) continue;
    if (uses[lower] > 1 && first_given.insert(lower).second && taken.insert(lower).second) {
      continue;
    }
    const std::string stem = name.substr(0, name.size() - kPageSuffix.size());
    for (int n = 2;; ++n) {
      std::string candidate = stem + "-" + std::to_string(n) + std::string(kPageSuffix);
      if (taken.insert(Lower(candidate)).second) {
        name = std::move(candidate);
        break;
      }
    }
  }
  return names;
}

std::string RenderRulesPage() {
  std::string out = PageStart("Rules - prg2zarvo review");
  out +=
      "<h1>Rules</h1>\n<p>Every diagnostic names one of these rules (<code>prg2zarvo "
      "--list-rules</code> lists them too). A <span class=\"sev warning\">warning</span> means "
      "the output holds a warning line or a placeholder that a person must finish or remove; a "
      "<span class=\"sev note\">note</span> means a line was removed, blanked or kept as it was "
      "without a mark in the output.</p>\n";
  for (const RuleInfo& rule : ReportedRules()) {
    out += "<section class=\"rule\" id=\"";
    out += rule.id;
    out += "\">\n<h2><code>";
    out += rule.id;
    out += "</code> ";
    out += "<span class=\"sev ";
    out += SeverityName(rule.severity);
    out += "\">";
    out += SeverityName(rule.severity);
    out += "</span></h2>\n<p><strong>";
    AppendHtmlEscaped(rule.short_description, out);
    out += "</strong></p>\n<p>";
    AppendHtmlEscaped(rule.full_description, out);
    out += "</p>\n</section>\n";
  }
  out += kPageEnd;
  return out;
}

std::string RenderIndexPage(const std::vector<FileRecord>& records,
                            const std::vector<std::string>& page_names, bool dry_run) {
  const Summary summary = Summarize(records);
  const RuleTable& rules = ReportedRules();
  const std::vector<long>& rule_warnings = summary.rule_warnings;
  const std::vector<long>& rule_notes = summary.rule_notes;
  const long warnings = summary.warnings;
  const long notes = summary.notes;
  const std::vector<FileRow> rows = FilesByWork(records, page_names);

  std::string out = PageStart("prg2zarvo review");
  out += "<h1>prg2zarvo review</h1>\n<p class=\"facts\">prg2zarvo " PRG2ZARVO_VERSION;
  if (dry_run) out += " &middot; dry run: no output was written";
  out += "</p>\n";
  AppendSummary(summary, warnings, notes, out);
  AppendFileTable(rows, out);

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
      if (row.warnings == 0 || bars.size() == kFilesCharted) break;
      const std::string path = PathToUtf8(row.result->path);
      bars.push_back({TailOf(path, kChartLabelChars),
                      path + ": " + std::to_string(row.warnings) +
                          (row.warnings == 1 ? " warning" : " warnings"),
                      *row.page, row.warnings});
    }
    AppendBarChart(rows.size() > kFilesCharted && bars.size() == kFilesCharted
                       ? "The 20 files with the most warnings"
                       : "Warnings per file",
                   bars, out);
  }
  out += kPageEnd;
  return out;
}

HtmlSite::HtmlSite(std::string directory, const std::vector<SourceFile>& files, unsigned mode,
                   bool dry_run)
    : directory_(std::move(directory)), mode_(mode), dry_run_(dry_run) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const SourceFile& file : files) paths.push_back(file.path);
  std::vector<std::string> names = AssignPageNames(paths);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    page_names_.emplace(paths[i], std::move(names[i]));
  }
}

std::string HtmlSite::Open() const {
  const SystemError error = MakeDirectories(directory_);
  return error ? FormatFileError(directory_, ErrorText(error)) : std::string();
}

std::string HtmlSite::WriteFile(const std::string& name, std::string_view content) const {
  const std::string path = JoinPath(directory_, name);
  const SystemError error = ReplaceFileAtomically(path, content, mode_);
  return error ? FormatFileError(path, ErrorText(error)) : std::string();
}

std::string HtmlSite::WritePage(const std::string& path,
                                const std::function<SystemError(ByteSink&)>& write) const {
  const auto it = page_names_.find(path);
  if (it == page_names_.end()) return FormatFileError(path, "no page name");
  const std::string page_path = JoinPath(directory_, it->second);
  TemporaryFile temporary;
  SystemError error = temporary.Create(page_path);
  if (!error) error = write(temporary.file());
  if (!error) error = temporary.Commit(mode_, Durability::kRenameOnly);
  return error ? FormatFileError(page_path, ErrorText(error)) : std::string();
}

std::string HtmlSite::WritePage(const std::string& path, std::string_view page) const {
  return WritePage(path, [page](ByteSink& out) {
    return out.Write(page.data(), page.size()) ? SystemError() : FailureOf(out);
  });
}

std::vector<std::string> HtmlSite::Finish(const std::vector<FileRecord>& records) const {
  std::vector<std::string> errors;
  std::string error = WriteFile(kRulesPageName, RenderRulesPage());
  if (!error.empty()) errors.push_back(std::move(error));
  std::vector<std::string> pages;
  pages.reserve(records.size());
  for (const FileRecord& record : records) {
    const auto it = page_names_.find(record.path);
    pages.push_back(record.has_page && it != page_names_.end() ? it->second : std::string());
  }
  error = WriteFile(kIndexPageName, RenderIndexPage(records, pages, dry_run_));
  if (!error.empty()) errors.push_back(std::move(error));
  return errors;
}

}  // namespace prg2zarvo
