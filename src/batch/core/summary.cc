/*
 * Reduces file results to small records, adds these up into run totals and words the totals as
 * text. RecordOf makes the record, Summary::Add counts it, and Finish orders the files with work
 * left once the last one is in; Summarize does both for a whole list. FormatSummary only reads the
 * totals, and relies on that order to name the files with the most work first.
 */
#include "batch/core/summary.h"

#include <algorithm>

#include "batch/core/name_quoting.h"

namespace prg2zarvo {

namespace {

constexpr std::size_t kMostWorkShown = 5;
// From this many abbreviated-keyword warnings on, the summary points to
// --expand-abbreviations: a handful is quicker fixed by hand, but past that
// the shortened keywords are a habit of the application's authors.
constexpr long kManyAbbreviations = 10;

}  // namespace

FileRecord RecordOf(const FileResult& result) {
  FileRecord record;
  record.path = result.path;
  record.output_path = result.output_path;
  record.status = result.status;
  record.errors = result.errors;
  record.lines_read = result.lines_read;
  record.lines_written = result.lines_written;
  record.counts = result.diagnostics.counts();
  for (const Diagnostic& d : result.output_diagnostics) {
    // A linear search keeps the rules in the order first reported, which a sorted set would lose.
    if (std::find(record.output_rules.begin(), record.output_rules.end(), d.rule) ==
        record.output_rules.end()) {
      record.output_rules.push_back(d.rule);
    }
  }
  record.work_left = result.work_left;
  record.has_page = result.has_page;
  record.placeholders = result.placeholders;
  return record;
}

// An unset count reads as 0 here, so callers that must tell "no output" from "nothing left" have
// to test work_left itself, as Summary::Add does.
long WorkLeftOf(const FileRecord& record) { return record.work_left.value_or(0); }

long WorkLeftOf(const FileResult& result) { return result.work_left.value_or(0); }

void Summary::Add(const FileRecord& record) {
  ++files;
  switch (record.status) {
    case FileStatus::kConverted:
      ++converted;
      break;
    case FileStatus::kUnchanged:
      ++unchanged;
      break;
    case FileStatus::kEdited:
      ++edited;
      break;
    case FileStatus::kMerged:
      ++merged;
      break;
    case FileStatus::kConflict:
      ++conflicts;
      break;
    case FileStatus::kSkipped:
      ++skipped;
      break;
    case FileStatus::kOrphaned:
      ++orphaned;
      break;
    case FileStatus::kFailed:
      ++failed;
      break;
  }
  lines_read += record.lines_read;
  lines_written += record.lines_written;
  warnings += record.counts.total_warnings;
  // The counts hold no total for notes: whatever is not a warning is taken as a note.
  notes += record.counts.total - record.counts.total_warnings;
  const RuleTable& rules = ReportedRules();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Two indexes are in play: the record's counts are indexed by the rule's enum value, the
    // summary's vectors by its position in ReportedRules().
    const std::size_t rule = static_cast<std::size_t>(rules[i].rule);
    rule_warnings[i] += record.counts.warnings[rule];
    rule_notes[i] += record.counts.notes[rule];
    rule_counts[i] += static_cast<long>(record.counts.warnings[rule]) + record.counts.notes[rule];
  }
  // An output with 0 items left counts as both counted and finished; a file without a count enters
  // neither figure.
  if (record.work_left) {
    ++outputs_counted;
    work_left += *record.work_left;
    if (*record.work_left == 0) ++finished;
  }
  const long work = WorkLeftOf(record);
  if (work > 0) files_with_work_left.emplace_back(record.path, work);
}

void Summary::Finish() {
  // Stability keeps files with equal work in the order added: a 2, b 5, c 2 becomes b, a, c.
  std::stable_sort(files_with_work_left.begin(), files_with_work_left.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
}

Summary Summarize(const std::vector<FileRecord>& records) {
  Summary summary;
  for (const FileRecord& record : records) summary.Add(record);
  summary.Finish();
  return summary;
}

std::string GroupedNumber(long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  // Commas go in from the right, so the positions still to come do not shift. For 1234567, `at` is
  // 7 and then 4, giving 1234,567 and then 1,234,567. The sign is added afterwards so that it is
  // not counted as a digit.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return value < 0 ? "-" + digits : digits;
}

namespace {

// The lines read and written, the diagnostics by rule and the hint they may
// call for.
void AppendConversionCounts(const Summary& summary, std::string& text) {
  text += "prg2zarvo: " + std::to_string(summary.lines_read) + " lines read, " +
          std::to_string(summary.lines_written) + " lines written\n";
  std::string by_rule;
  for (std::size_t i = 0; i < summary.rule_counts.size(); ++i) {
    // Rules that reported nothing are left out; if that leaves no rule at all, the line says
    // "none".
    if (summary.rule_counts[i] == 0) continue;
    if (!by_rule.empty()) by_rule += ", ";
    by_rule += std::string(ReportedRules()[i].id) + " " + std::to_string(summary.rule_counts[i]);
  }
  text += "prg2zarvo: diagnostics by rule: " + (by_rule.empty() ? "none" : by_rule) + "\n";
  const long abbreviations =
      summary.rule_warnings[static_cast<std::size_t>(RuleIndex(Rule::kAbbreviatedKeyword))];
  // RuleIndex gives the position that rule_warnings is indexed by, not the enum value. Only
  // warnings count towards the hint, so notes under the same rule do not trigger it.
  if (abbreviations >= kManyAbbreviations) {
    text += "prg2zarvo: hint: --expand-abbreviations translates the " +
            GroupedNumber(abbreviations) +
            " shortened keywords warned about as abbreviated-keyword\n";
  }
}

}  // namespace

std::string FormatSummary(const Summary& summary, bool dry_run, bool status_only) {
  std::string text =
      "prg2zarvo: " + std::to_string(summary.files) + (summary.files == 1 ? " file" : " files");
  if (dry_run) text += " (dry run: nothing written)";
  text += ": " + std::to_string(summary.converted) + " converted, " +
          std::to_string(summary.unchanged) + " unchanged, ";
  // The statuses of outputs edited by hand, where there are any.
  if (summary.edited + summary.merged + summary.conflicts > 0) {
    // One nonzero count among the three brings out all of them, zeros included.
    text += std::to_string(summary.edited) + " edited, " + std::to_string(summary.merged) +
            " merged, " + std::to_string(summary.conflicts) +
            (summary.conflicts == 1 ? " conflict, " : " conflicts, ");
  }
  text += std::to_string(summary.skipped) + " skipped, ";
  if (summary.orphaned > 0) text += std::to_string(summary.orphaned) + " orphaned, ";
  text += std::to_string(summary.failed) + " failed\n";
  if (!status_only) AppendConversionCounts(summary, text);
  // Without a counted output the line is dropped, since "0 of 0 outputs finished" would tell
  // nothing.
  if (summary.outputs_counted > 0) {
    text += "prg2zarvo: work left: " + GroupedNumber(summary.work_left) +
            (summary.work_left == 1 ? " open item" : " open items") + " in the outputs; " +
            GroupedNumber(summary.finished) + " of " + GroupedNumber(summary.outputs_counted) +
            (summary.outputs_counted == 1 ? " output" : " outputs") + " finished\n";
  }
  if (!summary.files_with_work_left.empty()) {
    text += "prg2zarvo: most manual work left:";
    // At most five files are named. With seven in the list, the first five appear and ", ..."
    // stands for the other two; with exactly five there is no ellipsis.
    const std::size_t shown = std::min(kMostWorkShown, summary.files_with_work_left.size());
    for (std::size_t i = 0; i < shown; ++i) {
      text += (i == 0 ? " " : ", ") + PrintableName(summary.files_with_work_left[i].first) + " (" +
              std::to_string(summary.files_with_work_left[i].second) + ")";
    }
    if (shown < summary.files_with_work_left.size()) text += ", ...";
    text += "\n";
  }
  return text;
}

}  // namespace prg2zarvo
