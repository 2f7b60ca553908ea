/*
 * Renders the review page of one converted file in two stages. While the file is converted,
 * PageRows turns each source line, its output lines and its diagnostics into finished table rows,
 * kept in a store that is given a memory limit. WriteFilePage then writes the facts, the
 * diagnostics list and the legend, and copies the stored rows in between the table's start and
 * end. For each line the calls must come in the order SourceLine, OutputLine for each line
 * written, EndSourceLine, because they share the line's buffers and the running counters.
 */
#include "batch/html_page.h"

#include <algorithm>
#include <vector>

#include "batch/code_page.h"
#include "batch/html_text.h"
#include "batch/summary.h"
#include "rules/rule.h"

namespace prg2zarvo {

namespace {

// A list of exactly 100 diagnostics still starts open; one of 101 starts folded.
constexpr std::size_t kDiagnosticsShownOpen = 100;
// The lines go into tables of about this many rows each, in blocks that the
// browser lays out only when they come into view (see the style sheet's
// .chunk), so that a file of many thousand lines opens quickly. The columns
// have fixed widths, so the tables line up as one.
constexpr std::size_t kRowsPerChunk = 400;
// Each chunk is a table of its own, so the column widths have to be repeated at the start of every
// one.
constexpr std::string_view kTableStart =
    "<div class=\"chunk\"><table class=\"map\">\n<colgroup><col class=\"n\"><col><col "
    "class=\"n\"><col></colgroup>\n";
constexpr std::string_view kTableEnd = "</table></div>\n";

// The part of a page kept in memory before it is written on.
constexpr std::size_t kPagePiece = 64 << 10;

// The class of an output cell: what kind of line it is.
std::string_view OutputClass(LineKind kind, Rule rule) {
  // Only a statement goes on to the return below the switch, where having a rule marks it as a
  // line with a note. The other kinds keep their class whatever their rule is.
  switch (kind) {
    case LineKind::kWarning:
      return "o w";
    case LineKind::kPlaceholder:
      return "o p";
    case LineKind::kBlanked:
      return "o b";
    case LineKind::kStatement:
      break;
  }
  return rule == Rule::kNone ? "o" : "o r";
}

// The id is both the link text and the fragment, so the rules page must give the rule's section
// this same id. It goes in unescaped and must hold no characters special to HTML.
void AppendRuleLink(Rule rule, std::string& out) {
  const std::string_view id = RuleId(rule);
  out += "<a class=\"rule\" href=\"rules.html#";
  out += id;
  out += "\">[";
  out += id;
  out += "]</a>";
}

// The severity's name is also its class, so it is coloured only if the style sheet has an entry
// for that name, as it has for "warning" and "note".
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
void AppendDiagnosticRow(const Diagnostic* diagnostics, std::size_t count,
                         const CodePage& code_page, std::string& out) {
  // The empty cell sits below the source line number; the message cell spans the other three of
  // the four columns.
  out += "<tr class=\"d\"><td></td><td colspan=\"3\">";
  for (std::size_t i = 0; i < count; ++i) {
    const Diagnostic& d = diagnostics[i];
    if (i > 0) out += "<br>";
    AppendSeverity(d.severity, out);
    AppendHtmlProgramText(d.message, code_page, out);
    out += ' ';
    AppendRuleLink(d.rule, out);
  }
  out += "</td></tr>\n";
}

void AppendFacts(const FileResult& result, bool dry_run, std::string& out) {
  const long warnings = ManualWork(result);
  // Notes are what ManualWork does not count: 7 diagnostics of which it counts 3 are shown as 3
  // warnings and 4 notes.
  const long notes = result.diagnostics.size() - warnings;
  out += "<p class=\"facts\">Output: <code>";
  out += result.output_path.empty() ? std::string("standard output") : HtmlPath(result.output_path);
  out += "</code> &middot; <span id=\"status\">";
  out += StatusText(result.status);
  if (dry_run && result.status == FileStatus::kConverted) out += " (dry run: not written)";
  out += "</span> &middot; ";
  out += result.lf_line_ends ? "line-feed line ends" : "DOS line ends";
  out += " &middot; program text shown in <span id=\"code-page\">";
  // The code page is dereferenced without a check, here and in WriteFilePage, so the result must
  // have one even when the file's settings name none.
  AppendHtmlEscaped(result.code_page->name(), out);
  out += "</span>";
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
    // Error lines can quote paths, whose bytes need not be UTF-8, so they are converted before
    // they are escaped.
    for (const std::string& error : result.errors) {
      out += "<br>";
      AppendHtmlEscaped(PathToUtf8(error), out);
    }
    out += "</p>\n";
  }
}

// Writes `text` on once it holds a piece's worth; false when a write failed.
bool WriteOn(std::string& text, ByteSink& out, bool all = false) {
  // With 65535 bytes the text stays in memory; with 65536, or with `all`, it is written. It is
  // cleared even when the write fails, so a caller that gets false must give up rather than try
  // again.
  if (text.size() < kPagePiece && !all) return true;
  const bool written = out.Write(text.data(), text.size());
  text.clear();
  return written;
}

// The diagnostics in the order they were found, which is by line.
SystemError AppendDiagnosticList(const DiagnosticLog& log, const CodePage& code_page,
                                 std::string& out, ByteSink& sink) {
  out += "<h2 id=\"diagnostics\">Diagnostics</h2>\n";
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
  out += "</summary>\n<ol class=\"diags\">\n";
  // The log is read one entry at a time and the text passed on in pieces, so a long list is never
  // held here as a whole. Whatever remains in `out` at the end is left for the caller to write.
  DiagnosticLog::Reader reader(log);
  Diagnostic d;
  while (reader.Next(&d)) {
    out += "<li>";
    AppendLineAnchor(d.line, out);
    AppendNumber(d.line, out);
    out += ':';
    AppendNumber(static_cast<long>(d.column), out);
    out += "</a> ";
    AppendSeverity(d.severity, out);
    AppendHtmlProgramText(d.message, code_page, out);
    out += ' ';
    AppendRuleLink(d.rule, out);
    out += "</li>\n";
    if (!WriteOn(out, sink)) return FailureOf(sink);
  }
  // The loop stops whether the log is used up or could not be read; only error() tells the two
  // apart.
  if (reader.error()) return reader.error();
  out += "</ol>\n</details>\n";
  return SystemError();
}

// These are the same class letters as in the rows, and the style sheet colours both in shared
// entries, so a letter changed here must be changed in OutputClass, EndSourceLine and the style
// sheet too.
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
  // Reached only by a value outside the cases above.
  return "failed";
}

PageRows::PageRows(std::size_t memory_limit, const CodePage& code_page)
    : rows_(memory_limit), code_page_(code_page) {}

// Starts a new line. Only the count is reset: the entries of `outputs_` stay, so that their
// strings can reuse their memory.
void PageRows::SourceLine(std::string_view text) {
  source_.assign(text);
  outputs_count_ = 0;
}

void PageRows::OutputLine(std::size_t blank_count, std::string_view text,
                          const LineOrigin& origin) {
  // The vector grows only to the largest number of outputs that one line has had. Entries from
  // `outputs_count_` on are left over from earlier lines and must not be read.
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
  // The output stands for blank_count blanks followed by its text. For the source "  X" with 2
  // blanks and the text "X", the sizes agree (3 = 2 + 1), both blanks match and so does the rest.
  // Equal sizes also keep the indexing and substr below in range. A tab in the source's indent
  // makes the line a changed one.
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
  // A chunk ends only between source lines, so a line's rows are never split: after 399 rows, a
  // line of 5 makes a chunk of 404. WriteFilePage writes the start of the first chunk and the end
  // of the last.
  if (chunk_rows_ >= kRowsPerChunk) {
    out += kTableEnd;
    out += kTableStart;
    chunk_rows_ = 0;
  }
  // A line without output still takes one row, which says that it was dropped.
  const std::size_t rows = std::max<std::size_t>(outputs_count_, 1);
  chunk_rows_ += rows;

  out += "<tbody id=\"L";
  AppendNumber(line, out);
  // Dropped lines and lines with several outputs are marked as changed too, since Unchanged asks
  // for exactly one output.
  out += Unchanged() ? "\">" : "\" class=\"c\">";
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
  AppendHtmlProgramText(source_, code_page_, out);
  out += "</td>";
  if (outputs_count_ == 0) {
    out +=
        "<td class=\"n\"></td><td class=\"o x\"><span class=\"tag\">dropped: nothing "
        "written</span></td></tr>\n";
  }
  for (std::size_t k = 0; k < outputs_count_; ++k) {
    const Output& output = outputs_[k];
    // The first output shares the row of the source cells. Later ones open a row with two cells
    // only, because the source cells span down over them.
    if (k > 0) out += "<tr>";
    out += "<td class=\"n\">";
    // This count runs on through the whole file, so the number shown is the line's place in the
    // output.
    AppendNumber(++output_number_, out);
    out += "</td><td class=\"";
    out += OutputClass(output.kind, output.rule);
    out += "\">";
    out.append(output.blank_count, ' ');
    AppendHtmlProgramText(output.text, code_page_, out);
    if (output.kind == LineKind::kBlanked && output.text.empty()) {
      out += "<span class=\"tag\">blank line</span>";
    }
    out += "</td></tr>\n";
  }
  if (count > 0) {
    AppendDiagnosticRow(diagnostics, count, code_page_, out);
    // The diagnostics row counts towards the chunk's size but is not covered by the rowspan above.
    ++chunk_rows_;
  }
  out += "</tbody>\n";
  rows_.Append(out);
}

SystemError WriteFilePage(const FileResult& result, const PageRows& rows, bool dry_run,
                          ByteSink& out) {
  std::string text = PageStart(PathToUtf8(result.path) + " - prg2zarvo review");
  text += "<h1>";
  text += HtmlPath(result.path);
  text += "</h1>\n";
  AppendFacts(result, dry_run, text);
  // This may already pass the start of the page to the sink, so a failure from here on can leave
  // part of a page there.
  const SystemError error = AppendDiagnosticList(result.diagnostics, *result.code_page, text, out);
  if (error) return error;

  text += "<h2 id=\"lines\">Source and conversion</h2>\n";
  text += kLegend;
  // Without lines there are no rows to copy, so no table is opened.
  if (rows.lines() == 0) {
    text += "<p>The file holds no lines.</p>\n";
    text += kPageEnd;
    return WriteOn(text, out, true) ? SystemError() : FailureOf(out);
  }
  text += kTableStart;
  text +=
      "<thead><tr><th class=\"n\" scope=\"col\">Line</th><th scope=\"col\">Source</th>"
      "<th class=\"n\" scope=\"col\">Line</th><th scope=\"col\">Conversion</th></tr></thead>\n";
  // The rows go straight to the sink, so the text held so far must be written in full first, or
  // they would land ahead of the table's start.
  if (!WriteOn(text, out, true)) return FailureOf(out);
  if (const SystemError copy_error = rows.rows().CopyTo(out)) return copy_error;
  text += kTableEnd;
  text += kPageEnd;
  return WriteOn(text, out, true) ? SystemError() : FailureOf(out);
}

std::string RenderFilePage(const FileResult& result, const PageRows& rows, bool dry_run) {
  StringSink sink;
  WriteFilePage(result, rows, dry_run, sink);
  return sink.bytes();
}

}  // namespace prg2zarvo
