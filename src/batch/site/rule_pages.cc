/*
 * Builds the page of each rule in two phases. Add takes one file at a time and spreads its
 * diagnostics over per-rule buffers as finished HTML; WritePage later puts the heading and the
 * counts ahead of one buffer and streams it out. The four vectors run in parallel, indexed by
 * RuleIndex, so a rule's totals and text share one subscript. The counts on a page cover only the
 * files added before it is written.
 */
#include "batch/site/rule_pages.h"

#include "batch/core/code_page.h"
#include "batch/core/html_text.h"
#include "batch/core/summary.h"
#include "batch/site/page_names.h"

namespace prg2zarvo {

namespace {

// The part of a rule's sections kept before it goes to its buffer.
constexpr std::size_t kPiece = 16 << 10;

void AppendCount(long count, const char* one, const char* many, std::string& out) {
  out += GroupedNumber(count);
  out += ' ';
  out += count == 1 ? one : many;
}

}  // namespace

RuleOccurrences::RuleOccurrences(std::size_t memory_limit)
    : counts_(kReportedRuleCount, 0), files_(kReportedRuleCount, 0), pending_(kReportedRuleCount) {
  sections_.reserve(kReportedRuleCount);
  // Built in place one by one, since filling the vector from a single buffer would have to copy
  // it.
  for (std::size_t i = 0; i < kReportedRuleCount; ++i) sections_.emplace_back(memory_limit);
}

SystemError RuleOccurrences::Add(const FileResult& result, const std::string& page) {
  const DiagnosticCounts& counts = result.diagnostics.counts();
  if (counts.total == 0) return SystemError();
  std::string escaped_page;
  AppendHtmlEscaped(page, escaped_page);
  const std::string path = HtmlPath(result.path);
  // A section for each rule of the file, opened before its lines come.
  for (const RuleInfo& rule : ReportedRules()) {
    const long count = counts.Of(rule.rule);
    if (count == 0) continue;
    const int i = RuleIndex(rule.rule);
    counts_[i] += count;
    ++files_[i];
    std::string& out = pending_[i];
    out += "<section data-p=\"";
    out += path;
    out += "\"><h3>";
    if (page.empty()) {
      out += path;
    } else {
      out += "<a href=\"" + escaped_page + "\">" + path + "</a>";
    }
    out += " <span class=facts>(";
    AppendNumber(count, out);
    out += ")</span></h3>\n<p>";
  }
  // Second pass: the log holds the lines of all rules mixed, and each goes to the section its rule
  // got above.
  DiagnosticLog::Reader reader(result.diagnostics);
  Diagnostic d;
  while (reader.Next(&d)) {
    const int i = RuleIndex(d.rule);
    // A negative index means the rule has no page; it must not reach the subscript below.
    if (i < 0) continue;
    std::string& out = pending_[i];
    if (!page.empty()) {
      out += "<a href=\"" + escaped_page + "#";
      AppendNumber(d.line, out);
      out += "\">";
    }
    AppendNumber(d.line, out);
    out += page.empty() ? " " : "</a> ";
    // Checked after a whole entry, so a piece may run a little past 16384 bytes but never ends
    // inside a tag.
    if (out.size() >= kPiece) {
      sections_[i].Append(out);
      out.clear();
    }
  }
  for (const RuleInfo& rule : ReportedRules()) {
    if (counts.Of(rule.rule) == 0) continue;
    const int i = RuleIndex(rule.rule);
    pending_[i] += "</p>\n</section>\n";
    sections_[i].Append(pending_[i]);
    pending_[i].clear();
  }
  // The sections are closed even when reading stopped early, so the HTML stays well formed.
  return reader.error();
}

SystemError RuleOccurrences::WritePage(const RuleInfo& rule, ByteSink& out) const {
  const int i = RuleIndex(rule.rule);
  std::string text = PageStart(std::string(rule.id) + " - prg2zarvo review", PageKind::kLists);
  text += "<h1><code>";
  text += rule.id;
  text += "</code> <span class=\"sev ";
  text += SeverityName(rule.severity);
  text += "\">";
  text += SeverityName(rule.severity);
  text += "</span></h1>\n<p><strong>";
  AppendHtmlEscaped(rule.short_description, text);
  text += "</strong></p>\n<p>";
  AppendHtmlEscaped(rule.full_description, text);
  text += "</p>\n<p class=facts id=occurrences>";
  if (counts_[i] == 0) {
    text += "No occurrence in this run.</p>\n";
  } else {
    AppendCount(counts_[i], "occurrence", "occurrences", text);
    text += " in ";
    AppendCount(files_[i], "file", "files", text);
    text += ", each linked to its line on the file's page.</p>\n";
    AppendFilterBox("Files whose path holds", text);
    text += "<div class=occ>\n";
  }
  if (!out.Write(text.data(), text.size())) return FailureOf(out);
  if (const SystemError error = sections_[i].CopyTo(out)) return error;
  // Add does not look at the outcome of Append, so a failure to store the sections comes out here.
  if (const SystemError error = sections_[i].error()) return error;
  text.clear();
  // Same condition as the opening of the list above, so the div is closed exactly when it was
  // opened.
  if (counts_[i] > 0) {
    text += "</div>\n";
    text += FilterScript();
  }
  text += kPageEnd;
  return out.Write(text.data(), text.size()) ? SystemError() : FailureOf(out);
}

}  // namespace prg2zarvo
