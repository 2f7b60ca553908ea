/*
 * Folds the results of a run into totals and turns those into the text printed at its end.
 * Summarize goes through the results once, adding up statuses, lines and diagnostics by rule, and
 * takes each file's warning count from ManualWork. FormatSummary only reads the finished Summary:
 * it relies on rule_counts following the order of ReportedRules() and on manual_work being sorted
 * already.
 */
#include "batch/summary.h"

#include <algorithm>

namespace prg2zarvo {

namespace {

constexpr std::size_t kMostWorkShown = 5;

}  // namespace

long ManualWork(const FileResult& result) {
  long count = 0;
  for (const Diagnostic& diagnostic : result.diagnostics) {
    if (diagnostic.severity == Severity::kWarning) ++count;
  }
  return count;
}

Summary Summarize(const std::vector<FileResult>& results) {
  Summary summary;
  summary.rule_counts.assign(ReportedRules().size(), 0);
  for (const FileResult& result : results) {
    ++summary.files;
    switch (result.status) {
      case FileStatus::kConverted:
        ++summary.converted;
        break;
      case FileStatus::kUnchanged:
        ++summary.unchanged;
        break;
      case FileStatus::kSkipped:
        ++summary.skipped;
        break;
      case FileStatus::kFailed:
        ++summary.failed;
        break;
    }
    summary.lines_read += result.lines_read;
    summary.lines_written += result.lines_written;
    for (const Diagnostic& diagnostic : result.diagnostics) {
      const int index = RuleIndex(diagnostic.rule);
      // A negative index means the rule has no place in rule_counts; such a diagnostic is left out
      // there, though a warning still counts as manual work below.
      if (index >= 0) ++summary.rule_counts[static_cast<std::size_t>(index)];
    }
    const long work = ManualWork(result);
    if (work > 0) summary.manual_work.emplace_back(result.path, work);
  }
  // Stable, so that files with equal counts stay in the order of `results`: counts 2, 5, 2 become
  // 5, 2, 2 with the same 2 first.
  std::stable_sort(summary.manual_work.begin(), summary.manual_work.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return summary;
}

std::string FormatSummary(const Summary& summary, bool dry_run) {
  std::string text =
      "prg2zarvo: " + std::to_string(summary.files) + (summary.files == 1 ? " file" : " files");
  if (dry_run) text += " (dry run: nothing written)";
  text += ": " + std::to_string(summary.converted) + " converted, " +
          std::to_string(summary.unchanged) + " unchanged, " + std::to_string(summary.skipped) +
          " skipped, " + std::to_string(summary.failed) + " failed\n";
  text += "prg2zarvo: " + std::to_string(summary.lines_read) + " lines read, " +
          std::to_string(summary.lines_written) + " lines written\n";
  std::string by_rule;
  for (std::size_t i = 0; i < summary.rule_counts.size(); ++i) {
    // Rules with no diagnostics are not listed; when that leaves by_rule empty, the line says
    // "none".
    if (summary.rule_counts[i] == 0) continue;
    if (!by_rule.empty()) by_rule += ", ";
    by_rule += std::string(ReportedRules()[i].id) + " " + std::to_string(summary.rule_counts[i]);
  }
  text += "prg2zarvo: diagnostics by rule: " + (by_rule.empty() ? "none" : by_rule) + "\n";
  if (!summary.manual_work.empty()) {
    text += "prg2zarvo: most manual work left:";
    // With seven files, five are named and ", ..." follows; with five or fewer, all are named.
    const std::size_t shown = std::min(kMostWorkShown, summary.manual_work.size());
    for (std::size_t i = 0; i < shown; ++i) {
      text += (i == 0 ? " " : ", ") + summary.manual_work[i].first + " (" +
              std::to_string(summary.manual_work[i].second) + ")";
    }
    if (shown < summary.manual_work.size()) text += ", ...";
    text += "\n";
  }
  return text;
}

}  // namespace prg2zarvo
