#include "batch/site/html_page.h"

#include <algorithm>
#include <vector>

#include "batch/core/code_page.h"
#include "batch/core/html_text.h"
#include "batch/core/summary.h"
#include "batch/report/work_listing.h"
#include "batch/site/page_names.h"
#include "batch/site/site_tree.h"
#include "rules/rule.h"

namespace prg2zarvo {

namespace {

constexpr std::size_t kDiagnosticsShownOpen = 100;
// The lines go into blocks of about this many rows each, which the browser
// lays out only when they come into view (see the style sheet's .k), so
// that a file of many thousand lines opens quickly.
constexpr std::size_t kRowsPerChunk = 400;
constexpr std::string_view kChunkStart = "<div class=k>";
constexpr std::string_view kChunkEnd = "</div>\n";

// The part of a page kept in memory before it is written on.
constexpr std::size_t kPagePiece = 64 << 10;

// The class attribute of an output line: what kind of line it is.
std::string_view OutputClass(LineKind kind, Rule rule) {
  switch (kind) {
    case LineKind::kWarning:
      return " class=w";
    case LineKind::kPlaceholder:
      return " class=p";
    case LineKind::kBlanked:
      return " class=b";
    case LineKind::kStatement:
      break;
  }
  return rule == Rule::kNone ? "" : " class=r";
}

void AppendRuleLink(Rule rule, std::string& out) {
  const std::string_view id = RuleId(rule);
  out += "<a href=";
  out += RulePageName(id);
  out += ">[";
  out += id;
  out += "]</a>";
}

void AppendSeverity(Severity severity, std::string& out) {
  out += severity == Severity::kWarning ? "<i class=w>warning</i> " : "<i class=n>note</i> ";
}

// An output line's number, which the style sheet sets in the margin.
void AppendLineNumber(long line, std::string& out) {
  out += "<b>";
  AppendNumber(line, out);
  out += "</b>";
}

// The line's diagnostics, below its lines.
// A message that a warning line above already reads is not said twice.
template <typename SaidAbove>
void AppendDiagnosticRow(const Diagnostic* diagnostics, std::size_t count,
                         const CodePage& code_page, const SaidAbove& said_above, std::string& out) {
  out += "<div class=d>";
  for (std::size_t i = 0; i < count; ++i) {
    const Diagnostic& d = diagnostics[i];
    if (i > 0) out += "<br>";
    AppendSeverity(d.severity, out);
    if (!said_above(d.message)) {
      AppendHtmlProgramText(d.message, code_page, out);
      out += ' ';
    }
    AppendRuleLink(d.rule, out);
  }
  out += "</div>";
}

// The rules of the file's diagnostics with their counts, each linked to
// the rule's page.
void AppendRulesOfFile(const DiagnosticCounts& counts, std::string& out) {
  if (counts.total == 0) return;
  out += "<p class=rules>Rules: ";
  bool first = true;
  for (const RuleInfo& rule : ReportedRules()) {
    const long count = counts.Of(rule.rule);
    if (count == 0) continue;
    if (!first) out += " &middot; ";
    first = false;
    out += "<a href=";
    out += RulePageName(rule.id);
    out += "><code>";
    out += rule.id;
    out += "</code></a> ";
    AppendNumber(count, out);
  }
  out += "</p>\n";
}

void AppendFacts(const FileResult& result, bool dry_run, std::string& out) {
  const long warnings = result.diagnostics.counts().total_warnings;
  const long notes = result.diagnostics.size() - warnings;
  out += "<p class=\"facts\">Output: <code>";
  out += result.output_path.empty() ? std::string("standard output") : HtmlPath(result.output_path);
  out += "</code> &middot; <span id=\"status\">";
  out += StatusText(result.status);
  if (dry_run && result.status == FileStatus::kConverted) out += " (dry run: not written)";
  out += "</span> &middot; ";
  out += result.lf_line_ends ? "line-feed line ends" : "DOS line ends";
  out += " &middot; program text shown in <span id=\"code-page\">";
  AppendHtmlEscaped(result.code_page->name(), out);
  out += "</span>";
  out += " &middot; <span id=\"lines-read\">";
  AppendNumber(result.lines_read, out);
  out += "</span> lines read, <span id=\"lines-written\">";
  AppendNumber(result.lines_written, out);
  out += "</span> written &middot; <span id=\"warnings\">";
  AppendNumber(warnings, out);
  out += warnings == 1 ? "</span> warning, " : "</span> warnings, ";
  out += "<span id=placeholders>";
  AppendNumber(result.placeholders, out);
  out += result.placeholders == 1 ? "</span> placeholder, " : "</span> placeholders, ";
  AppendNumber(notes, out);
  out += notes == 1 ? " note</p>\n" : " notes</p>\n";
  AppendRulesOfFile(result.diagnostics.counts(), out);
  if (result.status == FileStatus::kSkipped || result.status == FileStatus::kEdited ||
      result.status == FileStatus::kMerged || result.status == FileStatus::kConflict) {
    out += result.status == FileStatus::kSkipped
               ? "<p class=\"banner\">The output was not overwritten; this page shows the "
                 "conversion prg2zarvo would write."
               : "<p class=\"banner\">The output holds hand edits; this page shows the "
                 "conversion they were merged with.";
    for (const std::string& error : result.errors) {
      out += "<br>";
      AppendHtmlEscaped(PathToUtf8(error), out);
    }
    out += "</p>\n";
  }
}

// Writes `text` on once it holds a piece's worth; false when a write failed.
bool WriteOn(std::string& text, ByteSink& out, bool all = false) {
  if (text.size() < kPagePiece && !all) return true;
  const bool written = out.Write(text.data(), text.size());
  text.clear();
  return written;
}

// The diagnostics in the order they were found, which is by line: each a
// link to its line, where its message stands.
SystemError AppendDiagnosticList(const DiagnosticLog& log, std::string& out, ByteSink& sink) {
  out += "<h2 id=diagnostics>Diagnostics</h2>\n";
  if (log.empty()) {
    out += "<p>None: nothing is left to do by hand.</p>\n";
    return SystemError();
  }
  const std::size_t count = static_cast<std::size_t>(log.size());
  // A long list is folded, so that the lines themselves stay near the top.
  out += count > kDiagnosticsShownOpen ? "<details>" : "<details open>";
  out += "<summary>";
  AppendNumber(static_cast<long>(count), out);
  out += count == 1 ? " diagnostic" : " diagnostics";
  out += "</summary>\n<ol class=diags>\n";
  DiagnosticLog::Reader reader(log);
  Diagnostic d;
  while (reader.Next(&d)) {
    out += "<li><a href=#";
    AppendNumber(d.line, out);
    out += '>';
    AppendNumber(d.line, out);
    out += ':';
    AppendNumber(static_cast<long>(d.column), out);
    out += "</a> ";
    AppendSeverity(d.severity, out);
    AppendRuleLink(d.rule, out);
    out += '\n';
    if (!WriteOn(out, sink)) return FailureOf(sink);
  }
  if (reader.error()) return reader.error();
  out += "</ol>\n</details>\n";
  return SystemError();
}

constexpr std::string_view kLegend =
    "<p class=legend><span class=c>changed source line</span><span class=o>its "
    "conversion</span><span class=w>warning line</span><span class=p>placeholder</span>"
    "<span class=r>line with a note</span>A line across both columns came through "
    "unchanged; its number is the source's.</p>\n";

constexpr std::string_view kMapStart =
    "<div class=map>\n<div class=hd><p><b>Line</b>Source</p><p><b>Line</b>Conversion</p></div>\n";

}  // namespace

PageRows::PageRows(std::size_t memory_limit, const CodePage& code_page)
    : rows_(memory_limit), code_page_(code_page) {}

void PageRows::SourceLine(std::string_view text) {
  source_.assign(text);
  outputs_count_ = 0;
}

void PageRows::OutputLine(std::size_t blank_count, std::string_view text,
                          const LineOrigin& origin) {
  if (outputs_count_ == outputs_.size()) outputs_.emplace_back();
  Output& output = outputs_[outputs_count_++];
  output.blank_count = blank_count;
  output.text.assign(text);
  output.kind = origin.kind;
  output.rule = origin.rule;
}

bool PageRows::Unchanged() const {
  if (outputs_count_ != 1) return false;
  const Output& output = outputs_[0];
  const std::string_view source = source_;
  if (source.size() != output.blank_count + output.text.size()) return false;
  for (std::size_t k = 0; k < output.blank_count; ++k) {
    if (source[k] != ' ') return false;
  }
  return source.substr(output.blank_count) == output.text;
}

void PageRows::EndSourceLine(const Diagnostic* diagnostics, std::size_t count) {
  const long line = ++line_;
  std::string& out = html_;
  out.clear();
  if (chunk_rows_ >= kRowsPerChunk) {
    out += kChunkEnd;
    out += kChunkStart;
    chunk_rows_ = 0;
  }
  chunk_rows_ += std::max<std::size_t>(outputs_count_, 1) + (count > 0 ? 1 : 0);

  // A line is one element whose id is its number, which the style sheet
  // shows in the margin, so that #12 finds it. The break inside the tag
  // keeps the page's source a line a line without a blank that the program
  // text, whose blanks count, would show. An unchanged line is written
  // once, across both columns; a changed one is a group of its source and
  // its output lines, each of these with its number.
  const bool unchanged = Unchanged();
  out += unchanged ? "<p\nid=" : "<div\nid=";
  AppendNumber(line, out);
  out += unchanged ? ">" : "><p>";
  AppendHtmlProgramText(source_, code_page_, out);
  if (unchanged) {
    ++output_number_;
  } else {
    if (outputs_count_ == 0) out += "<p class=x><span class=tag>dropped: nothing written</span>";
    for (std::size_t k = 0; k < outputs_count_; ++k) {
      const Output& output = outputs_[k];
      out += "<p";
      out += OutputClass(output.kind, output.rule);
      out += '>';
      AppendLineNumber(++output_number_, out);
      if (output.kind == LineKind::kPlaceholder) ++placeholders_;
      out.append(output.blank_count, ' ');
      AppendHtmlProgramText(output.text, code_page_, out);
      if (output.kind == LineKind::kBlanked && output.text.empty()) {
        out += "<span class=tag>blank line</span>";
      }
    }
  }
  if (count > 0) {
    AppendDiagnosticRow(
        diagnostics, count, code_page_,
        [this](std::string_view message) {
          for (std::size_t k = 0; k < outputs_count_; ++k) {
            const std::string_view text = outputs_[k].text;
            if (outputs_[k].kind == LineKind::kWarning && text.size() >= message.size() &&
                text.substr(text.size() - message.size()) == message) {
              return true;
            }
          }
          return false;
        },
        out);
  }
  if (!unchanged) out += "</div>";
  rows_.Append(out);
}

SystemError WriteFilePage(const FileResult& result, const PageRows& rows, bool dry_run,
                          ByteSink& out) {
  const std::string folder = FolderOf(result.path);
  std::string folder_link = " &middot; <a href=\"index.html#";
  AppendHtmlEscaped(FolderAnchor(folder), folder_link);
  folder_link += "\">Folder ";
  folder_link += folder.empty() ? std::string("of all files") : HtmlPath(folder) + "/";
  folder_link += "</a>";
  std::string text =
      PageStart(PathToUtf8(result.path) + " - prg2zarvo review", PageKind::kFile, folder_link);
  text += "<h1>";
  text += HtmlPath(result.path);
  text += "</h1>\n";
  AppendFacts(result, dry_run, text);
  AppendConflictsHtml(result, text);
  AppendWorkItemsHtml(result, text);
  const SystemError error = AppendDiagnosticList(result.diagnostics, text, out);
  if (error) return error;

  text += "<h2 id=lines>Source and conversion</h2>\n";
  text += kLegend;
  if (rows.lines() == 0) {
    text += "<p>The file holds no lines.</p>\n";
    text += kFilePageEnd;
    return WriteOn(text, out, true) ? SystemError() : FailureOf(out);
  }
  text += kMapStart;
  text += kChunkStart;
  if (!WriteOn(text, out, true)) return FailureOf(out);
  if (const SystemError copy_error = rows.rows().CopyTo(out)) return copy_error;
  text += kChunkEnd;
  text += "</div>\n";
  text += kFilePageEnd;
  return WriteOn(text, out, true) ? SystemError() : FailureOf(out);
}

std::string RenderFilePage(const FileResult& result, const PageRows& rows, bool dry_run) {
  StringSink sink;
  WriteFilePage(result, rows, dry_run, sink);
  return sink.bytes();
}

}  // namespace prg2zarvo
