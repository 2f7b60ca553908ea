#include "batch/html_page.h"

#include <algorithm>
#include <vector>

#include "batch/code_page.h"
#include "batch/html_text.h"
#include "batch/rules.h"
#include "batch/summary.h"

namespace prg2zarvo {

namespace {

constexpr std::size_t kDiagnosticsShownOpen = 100;
// The lines go into tables of about this many rows each, in blocks that the
// browser lays out only when they come into view (see the style sheet's
// .chunk), so that a file of many thousand lines opens quickly. The columns
// have fixed widths, so the tables line up as one.
constexpr std::size_t kRowsPerChunk = 400;
constexpr std::string_view kTableStart =
    "<div class=\"chunk\"><table class=\"map\">\n<colgroup><col class=\"n\"><col><col "
    "class=\"n\"><col></colgroup>\n";
constexpr std::string_view kTableEnd = "</table></div>\n";

// The class of an output cell: what kind of line it is.
std::string_view OutputClass(const LineMap::Output& output) {
  switch (output.kind) {
    case LineKind::kWarning:
      return "o w";
    case LineKind::kPlaceholder:
      return "o p";
    case LineKind::kBlanked:
      return "o b";
    case LineKind::kStatement:
      break;
  }
  return output.rule == Rule::kNone ? "o" : "o r";
}

void AppendRuleLink(Rule rule, std::string& out) {
  const std::string_view id = RuleId(rule);
  out += "<a class=\"rule\" href=\"rules.html#";
  out += id;
  out += "\">[";
  out += id;
  out += "]</a>";
}

void AppendSeverity(Severity severity, std::string& out) {
  out += "<span class=\"sev ";
  out += SeverityName(severity);
  out += "\">";
  out += SeverityName(severity);
  out += "</span> ";
}

void AppendLineAnchor(long line, std::string& out) {
  out += "<a href=\"#L";
  AppendNumber(line, out);
  out += "\">";
}

// The row of the line's diagnostics, below its output rows.
void AppendDiagnosticRow(const std::vector<const Diagnostic*>& diagnostics, std::string& out) {
  out += "<tr class=\"d\"><td></td><td colspan=\"3\">";
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    const Diagnostic& d = *diagnostics[i];
    if (i > 0) out += "<br>";
    AppendSeverity(d.severity, out);
    AppendHtmlProgramText(d.message, out);
    out += ' ';
    AppendRuleLink(d.rule, out);
  }
  out += "</td></tr>\n";
}

void AppendFacts(const FileResult& result, bool dry_run, std::string& out) {
  const long warnings = ManualWork(result);
  const long notes = static_cast<long>(result.diagnostics.size()) - warnings;
  out += "<p class=\"facts\">Output: <code>";
  out += result.output_path.empty() ? std::string("standard output") : HtmlPath(result.output_path);
  out += "</code> &middot; <span id=\"status\">";
  out += StatusText(result.status);
  if (dry_run && result.status == FileStatus::kConverted) out += " (dry run: not written)";
  out += "</span> &middot; ";
  out += result.lf_line_ends ? "line-feed line ends" : "DOS line ends";
  out += " &middot; <span id=\"lines-read\">";
  AppendNumber(result.lines_read, out);
  out += "</span> lines read, <span id=\"lines-written\">";
  AppendNumber(result.lines_written, out);
  out += "</span> written &middot; <span id=\"warnings\">";
  AppendNumber(warnings, out);
  out += warnings == 1 ? "</span> warning, " : "</span> warnings, ";
  AppendNumber(notes, out);
  out += notes == 1 ? " note</p>\n" : " notes</p>\n";
  if (result.status == FileStatus::kSkipped) {
    out +=
        "<p class=\"banner\">The output was not overwritten; this page shows the conversion "
        "prg2zarvo would write.";
    for (const std::string& error : result.errors) {
      out += "<br>";
      AppendHtmlEscaped(PathToUtf8(error), out);
    }
    out += "</p>\n";
  }
}

void AppendDiagnosticList(const std::vector<const Diagnostic*>& sorted, std::string& out) {
  out += "<h2 id=\"diagnostics\">Diagnostics</h2>\n";
  if (sorted.empty()) {
    out += "<p>None: nothing is left to do by hand.</p>\n";
    return;
  }
  // A long list is folded, so that the lines themselves stay near the top.
  out += sorted.size() > kDiagnosticsShownOpen ? "<details>" : "<details open>";
  out += "<summary>";
  AppendNumber(static_cast<long>(sorted.size()), out);
  out += sorted.size() == 1 ? " diagnostic" : " diagnostics";
  out += "</summary>\n<ol class=\"diags\">\n";
  for (const Diagnostic* d : sorted) {
    out += "<li>";
    AppendLineAnchor(d->line, out);
    AppendNumber(d->line, out);
    out += ':';
    AppendNumber(static_cast<long>(d->column), out);
    out += "</a> ";
    AppendSeverity(d->severity, out);
    AppendHtmlProgramText(d->message, out);
    out += ' ';
    AppendRuleLink(d->rule, out);
    out += "</li>\n";
  }
  out += "</ol>\n</details>\n";
}

constexpr std::string_view kLegend =
    "<p class=\"legend\"><span class=\"c\">changed source line</span><span class=\"o\">its "
    "conversion</span><span class=\"w\">warning line</span><span class=\"p\">placeholder</span>"
    "<span class=\"r\">line with a note</span>Unmarked lines came through unchanged.</p>\n";

}  // namespace

std::string_view StatusText(FileStatus status) {
  switch (status) {
    case FileStatus::kConverted:
      return "converted";
    case FileStatus::kUnchanged:
      return "unchanged";
    case FileStatus::kSkipped:
      return "not overwritten";
    case FileStatus::kFailed:
      return "failed";
  }
  return "failed";
}

std::string RenderFilePage(const FileResult& result, const LineMap& map, bool dry_run) {
  std::vector<const Diagnostic*> sorted;
  sorted.reserve(result.diagnostics.size());
  for (const Diagnostic& d : result.diagnostics) sorted.push_back(&d);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Diagnostic* a, const Diagnostic* b) { return a->line < b->line; });

  std::string out = PageStart(PathToUtf8(result.path) + " - prg2zarvo review");
  out.reserve(out.size() + map.text.size() * 2 + map.sources.size() * 120 +
              map.outputs.size() * 40);
  out += "<h1>";
  out += HtmlPath(result.path);
  out += "</h1>\n";
  AppendFacts(result, dry_run, out);
  AppendDiagnosticList(sorted, out);

  out += "<h2 id=\"lines\">Source and conversion</h2>\n";
  out += kLegend;
  if (map.sources.empty()) {
    out += "<p>The file holds no lines.</p>\n";
    out += kPageEnd;
    return out;
  }
  out += kTableStart;
  out +=
      "<thead><tr><th class=\"n\" scope=\"col\">Line</th><th scope=\"col\">Source</th>"
      "<th class=\"n\" scope=\"col\">Line</th><th scope=\"col\">Conversion</th></tr></thead>\n";

  std::vector<const Diagnostic*> line_diagnostics;
  std::size_t next_diagnostic = 0;
  long output_number = 0;
  std::size_t chunk_rows = 0;
  for (std::size_t i = 0; i < map.sources.size(); ++i) {
    const long line = static_cast<long>(i) + 1;
    if (chunk_rows >= kRowsPerChunk) {
      out += kTableEnd;
      out += kTableStart;
      chunk_rows = 0;
    }
    const std::size_t begin = map.OutputsBegin(i);
    const std::size_t end = map.OutputsEnd(i);
    const std::size_t rows = std::max<std::size_t>(end - begin, 1);
    chunk_rows += rows;

    out += "<tbody id=\"L";
    AppendNumber(line, out);
    out += map.Unchanged(i) ? "\">" : "\" class=\"c\">";
    out += "<tr><th class=\"n\"";
    if (rows > 1) {
      out += " rowspan=\"";
      AppendNumber(static_cast<long>(rows), out);
      out += '"';
    }
    out += '>';
    AppendLineAnchor(line, out);
    AppendNumber(line, out);
    out += "</a></th><td class=\"s\"";
    if (rows > 1) {
      out += " rowspan=\"";
      AppendNumber(static_cast<long>(rows), out);
      out += '"';
    }
    out += '>';
    AppendHtmlProgramText(map.SourceText(i), out);
    out += "</td>";
    if (begin == end) {
      out +=
          "<td class=\"n\"></td><td class=\"o x\"><span class=\"tag\">dropped: nothing "
          "written</span></td></tr>\n";
    }
    for (std::size_t k = begin; k < end; ++k) {
      const LineMap::Output& output = map.outputs[k];
      if (k > begin) out += "<tr>";
      out += "<td class=\"n\">";
      AppendNumber(++output_number, out);
      out += "</td><td class=\"";
      out += OutputClass(output);
      out += "\">";
      out.append(output.blank_count, ' ');
      AppendHtmlProgramText(map.OutputText(output), out);
      if (output.kind == LineKind::kBlanked && output.text_size == 0) {
        out += "<span class=\"tag\">blank line</span>";
      }
      out += "</td></tr>\n";
    }

    line_diagnostics.clear();
    while (next_diagnostic < sorted.size() && sorted[next_diagnostic]->line <= line) {
      line_diagnostics.push_back(sorted[next_diagnostic++]);
    }
    if (!line_diagnostics.empty()) {
      AppendDiagnosticRow(line_diagnostics, out);
      ++chunk_rows;
    }
    out += "</tbody>\n";
  }
  out += kTableEnd;
  out += kPageEnd;
  return out;
}

}  // namespace prg2zarvo
