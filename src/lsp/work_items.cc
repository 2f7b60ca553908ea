#include "lsp/work_items.h"

#include <algorithm>
#include <unordered_map>

#include "batch/core/work_left.h"

namespace prg2zarvo {

namespace {

// How far beyond the last line matched the next match is looked for: lines
// inserted by hand between two lines the conversion wrote.
constexpr long kMatchWindow = 400;

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

OutputView::OutputView(std::vector<std::string_view> lines, const ProgramConversion* conversion)
    : lines_(std::move(lines)), conversion_(conversion), aligned_(lines_.size(), -1) {
  if (conversion_ == nullptr) return;
  // Each line of the output is matched, in order, with the first line of
  // the conversion of the same text after the last one matched and near
  // it: lines written by hand match none, lines deleted by hand are passed
  // over.
  std::unordered_map<std::string_view, std::vector<long>> places;
  const std::vector<std::string>& converted = conversion_->output;
  for (std::size_t j = 0; j < converted.size(); ++j) {
    places[converted[j]].push_back(static_cast<long>(j));
  }
  long last = -1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto found = places.find(lines_[i]);
    if (found == places.end()) continue;
    const std::vector<long>& at = found->second;
    const auto next = std::upper_bound(at.begin(), at.end(), last);
    if (next == at.end() || *next - last > kMatchWindow) continue;
    aligned_[i] = *next;
    last = *next;
  }
}

long OutputView::SourceLineOf(long line) const {
  if (conversion_ == nullptr) return -1;
  for (long i = line; i >= 0; --i) {
    const long converted = aligned_[static_cast<std::size_t>(i)];
    if (converted >= 0)
      return conversion_->origins[static_cast<std::size_t>(converted)].source_line;
  }
  return -1;
}

std::vector<EditorItem> OutputScanItems::ItemsOf(const OutputView& output) const {
  const ProgramConversion* conversion = output.conversion();
  // The warning diagnostics of each source line that the conversion
  // reported, by source line.
  std::unordered_map<long, std::vector<const Diagnostic*>> warnings;
  if (conversion != nullptr) {
    for (const Diagnostic& d : conversion->diagnostics) {
      if (d.severity == Severity::kWarning) warnings[d.line - 1].push_back(&d);
    }
  }
  std::vector<EditorItem> items;
  for (std::size_t i = 0; i < output.lines().size(); ++i) {
    const long line = static_cast<long>(i);
    const std::string_view text = output.lines()[i];
    const long converted = output.ConvertedLineOf(line);
    const bool work_left = IsWorkLeft(text);
    if (converted < 0) {
      // A warning line or placeholder the conversion did not write as it
      // stands: still work left.
      if (work_left)
        items.push_back({line, Rule::kNone, Severity::kWarning, std::string(text), -1});
      continue;
    }
    const OutputLineOrigin& origin = conversion->origins[static_cast<std::size_t>(converted)];
    const auto reported = warnings.find(origin.source_line);
    if (work_left || origin.kind == LineKind::kWarning || origin.kind == LineKind::kPlaceholder) {
      EditorItem item{line, origin.rule, Severity::kWarning, std::string(text), origin.source_line};
      if (reported != warnings.end()) {
        for (const Diagnostic* d : reported->second) {
          if (d->rule == origin.rule) item.message = d->message;
        }
      }
      items.push_back(std::move(item));
      continue;
    }
    // A statement a warning is about (a shortened keyword left as it was):
    // its first output line, while it stands as written.
    if (reported == warnings.end()) continue;
    const ConvertedLine& source = conversion->lines[static_cast<std::size_t>(origin.source_line)];
    // The warning belongs to lines of its own when the conversion wrote any.
    bool has_work_line = false;
    for (long k = 0; k < source.output_count; ++k) {
      const LineKind kind =
          conversion->origins[static_cast<std::size_t>(source.first_output + k)].kind;
      has_work_line |= kind == LineKind::kWarning || kind == LineKind::kPlaceholder;
    }
    if (has_work_line || converted != source.first_output) continue;
    for (const Diagnostic* d : reported->second) {
      items.push_back({line, d->rule, Severity::kWarning, d->message, origin.source_line});
    }
  }
  return items;
}

std::vector<EditorItem> LedgerItems::ItemsOf(const OutputView& output) const {
  const ProgramConversion* conversion = output.conversion();
  if (conversion == nullptr) return OutputScanItems().ItemsOf(output);
  std::string text;
  for (const std::string_view line : output.lines()) {
    text.append(line);
    text += '\n';
  }
  std::vector<WorkItem> placed = conversion->work_items;
  PlaceItems(placed, text);
  std::vector<EditorItem> items;
  for (const WorkItem& item : placed) {
    if (item.line == 0) continue;
    items.push_back({item.line - 1, item.rule, item.severity, item.message, item.source_line - 1,
                     item.fingerprint});
  }
  // In the order of the lines, as --status lists them.
  std::stable_sort(items.begin(), items.end(),
                   [](const EditorItem& a, const EditorItem& b) { return a.line < b.line; });
  return items;
}

std::vector<EditorConflict> FindConflicts(const std::vector<std::string_view>& lines) {
  std::vector<EditorConflict> regions;
  EditorConflict region;
  enum { kOutside, kOurs, kBase, kTheirs } state = kOutside;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const long at = static_cast<long>(i);
    if (StartsWith(line, "<<<<<<< ") || line == "<<<<<<<") {
      region = EditorConflict{at, -1, -1, -1};
      state = kOurs;
    } else if (state == kOurs && (StartsWith(line, "||||||| ") || line == "|||||||")) {
      region.base = at;
      state = kBase;
    } else if ((state == kOurs || state == kBase) && line == "=======") {
      region.separator = at;
      state = kTheirs;
    } else if (state == kTheirs && (StartsWith(line, ">>>>>>> ") || line == ">>>>>>>")) {
      region.end = at;
      regions.push_back(region);
      state = kOutside;
    }
  }
  return regions;
}

}  // namespace prg2zarvo
