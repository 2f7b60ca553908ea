/*
 * Turns the work items of one file's result into what a run shows: diagnostics, a state line, JSON
 * and HTML. An item whose `line` is 0 is done; otherwise `line` is where it stands in the output
 * now, while `output_line` and `source_line` tell where the conversion wrote it and what it came
 * from. Only DiagnosticOutputLines keeps a position between calls: it needs Reset for each file,
 * then the diagnostics in the order of their source lines.
 */
#include "batch/report/work_listing.h"

#include <algorithm>

#include "batch/core/html_text.h"
#include "batch/core/name_quoting.h"
#include "batch/core/summary.h"
#include "batch/report/report.h"

namespace prg2zarvo {

std::vector<Diagnostic> OpenItemDiagnostics(const FileResult& result) {
  std::vector<Diagnostic> open;
  for (const WorkItem& item : result.work_items) {
    // A done item has no place left in the output to point at.
    if (item.line == 0) continue;
    Diagnostic diagnostic;
    diagnostic.line = item.line;
    diagnostic.column = 1;
    diagnostic.severity = item.severity;
    diagnostic.rule = item.rule;
    diagnostic.message = result.code_page->ToUtf8(item.message);
    diagnostic.fingerprint = item.fingerprint;
    open.push_back(std::move(diagnostic));
  }
  // The items need not come in the order of their present lines; the sort is stable so that items
  // at one line keep their order.
  std::stable_sort(open.begin(), open.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  return open;
}

// Chooses where Of looks: in the items when there are any, or else in the recorded places, which
// hold only while the output is as the conversion wrote it. With neither, Of answers 0. A pointer
// into `result` is kept, so `result` must stay in place until the next Reset or the last call of
// Of.
void DiagnosticOutputLines::Reset(const FileResult& result) {
  items_ = &result.work_items;
  next_ = 0;
  places_.reset();
  line_places_.clear();
  has_ahead_ = false;
  const bool as_written =
      result.status == FileStatus::kConverted || result.status == FileStatus::kUnchanged;
  if (result.work_items.empty() && !result.item_places.empty() && as_written) {
    items_ = nullptr;
    places_.emplace(result.item_places);
  }
}

// Reads forward only, in step with the diagnostics: one of an earlier line than the last would get
// 0. Within a line the rule decides, so two diagnostics of the same rule there get the same
// answer.
long DiagnosticOutputLines::Of(const Diagnostic& diagnostic) {
  if (places_) {
    if (line_places_.empty() || line_places_.front().source_line != diagnostic.line) {
      line_places_.clear();
      for (;;) {
        if (!has_ahead_) {
          if (!places_->Next(&ahead_)) break;
          has_ahead_ = true;
        }
        if (ahead_.source_line > diagnostic.line) break;
        has_ahead_ = false;
        if (ahead_.source_line == diagnostic.line) line_places_.push_back(ahead_);
      }
    }
    for (const ItemPlace& place : line_places_) {
      if (place.rule == diagnostic.rule) return place.output_line;
    }
    return 0;
  }
  if (items_ == nullptr) return 0;
  const std::vector<WorkItem>& items = *items_;
  while (next_ < items.size() && items[next_].source_line < diagnostic.line) ++next_;
  // `next_` stays at the line's first item, so that the line's next diagnostic sees all of them
  // again.
  for (std::size_t i = next_; i < items.size() && items[i].source_line == diagnostic.line; ++i) {
    if (items[i].rule == diagnostic.rule && items[i].line != 0) return items[i].line;
  }
  return 0;
}

void AppendOutputPlace(std::string_view output_path, long line, std::string& out) {
  out += " (";
  out += PrintableName(output_path);
  out += ':';
  out += std::to_string(line);
  out += ')';
}

std::string FileStateLine(const FileResult& result) {
  if (result.output_path.empty() || !result.work_left) return {};
  const bool conflict = result.status == FileStatus::kConflict;
  const bool edited =
      conflict || result.status == FileStatus::kEdited || result.status == FileStatus::kMerged;
  const long open = *result.work_left;
  std::string line = "prg2zarvo: " + PrintableName(result.output_path) + ": ";
  // Tested before the count: a conflicted output without open items must not read as finished.
  if (conflict) {
    line += "conflict";
  } else if (open == 0) {
    line += "finished";
  } else {
    line += "unfinished";
  }
  if (open > 0) line += ", " + GroupedNumber(open) + (open == 1 ? " open item" : " open items");
  if (edited && !conflict) line += ", edited by hand";
  return line;
}

std::string JsonWorkItems(const FileResult& result) {
  std::string text = "[";
  bool first = true;
  for (const WorkItem& item : result.work_items) {
    text += first ? "\n       " : ",\n       ";
    first = false;
    text += "{\"id\": " + JsonString(ItemId(item)) +
            ", \"rule\": " + JsonString(RuleId(item.rule)) +
            ", \"severity\": " + JsonString(SeverityName(item.severity)) +
            ", \"message\": " + JsonString(result.code_page->ToUtf8(item.message)) +
            ", \"state\": " + (item.line != 0 ? "\"open\"" : "\"done\"") +
            ", \"line\": " + (item.line != 0 ? std::to_string(item.line) : "null") +
            ", \"output_line\": " + std::to_string(item.output_line) +
            ", \"source_line\": " + std::to_string(item.source_line) +
            ", \"source_text\": " + JsonString(result.code_page->ToUtf8(item.source_text)) + "}";
  }
  // `first` still set means no item was written, which gives a plain "[]".
  text += first ? "]" : "\n     ]";
  return text;
}

void AppendConflictsHtml(const FileResult& result, std::string& out) {
  if (result.conflict_regions.empty()) return;
  out += "<h2 id=conflicts>Conflicts in the output</h2>\n<p class=\"banner\">The output holds ";
  AppendNumber(static_cast<long>(result.conflict_regions.size()), out);
  out += result.conflict_regions.size() == 1 ? " conflict" : " conflicts";
  out +=
      " between the hand edits and the new conversion: resolve each and remove its "
      "markers.</p>\n";
  for (const ConflictRegion& region : result.conflict_regions) {
    out += "<figure class=conflict><figcaption>Output line ";
    AppendNumber(region.line, out);
    out += " [merge-conflict]</figcaption>\n<pre>";
    // Line by line; a last line without a newline is taken whole, so "a\nb" and "a\nb\n" both show
    // two lines.
    for (std::string_view rest = region.text; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      AppendHtmlProgramText(rest.substr(0, end), *result.code_page, out);
      out += '\n';
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    if (region.cut) out += "...\n";
    out += "</pre></figure>\n";
  }
}

void AppendWorkItemsHtml(const FileResult& result, std::string& out) {
  if (result.work_items.empty()) return;
  const long open = OpenItems(result.work_items);
  const long done = static_cast<long>(result.work_items.size()) - open;
  out += "<h2 id=work-items>Work items</h2>\n<p class=\"facts\"><span id=\"items-open\">";
  AppendNumber(open, out);
  out += "</span> open, <span id=\"items-done\">";
  AppendNumber(done, out);
  out += "</span> done in the output as it stands</p>\n<ol class=items>\n";
  for (const WorkItem& item : result.work_items) {
    // The link goes to the source line, since the page's rows have source line numbers as their
    // ids, though its text names the output line.
    out += item.line != 0 ? "<li class=open><a href=#" : "<li class=done><a href=#";
    AppendNumber(item.source_line, out);
    out += ">output line ";
    AppendNumber(item.output_line, out);
    out += "</a> [";
    AppendHtmlEscaped(RuleId(item.rule), out);
    out += "] ";
    AppendHtmlEscaped(result.code_page->ToUtf8(item.message), out);
    if (item.line != 0) {
      out += " &middot; open, at line ";
      AppendNumber(item.line, out);
      out += " now";
    } else {
      out += " &middot; done";
    }
    out += "</li>\n";
  }
  out += "</ol>\n";
}

}  // namespace prg2zarvo
