#include "batch/diagnostics.h"

#include <algorithm>

#include "batch/content_hash.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kWarningMark = "*!!! ";

bool IsPictureRule(Rule rule) {
  return rule == Rule::kPictureFunction || rule == Rule::kPictureLogical ||
         rule == Rule::kPictureYesNo || rule == Rule::kPictureUnsplit;
}

}  // namespace

std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic) {
  std::string text(path);
  text += ':';
  text += std::to_string(diagnostic.line);
  text += ':';
  text += std::to_string(diagnostic.column);
  text += ": ";
  text += SeverityName(diagnostic.severity);
  text += ": ";
  for (char c : diagnostic.message) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else {
      text += c;
    }
  }
  text += " [";
  text += RuleId(diagnostic.rule);
  text += ']';
  return text;
}

std::string FormatFileError(std::string_view path, std::string_view reason) {
  std::string text = "prg2zarvo: ";
  text += path;
  text += ": ";
  text += reason;
  return text;
}

DiagnosticCollector::DiagnosticCollector(OutputSink& next, LineObserver* observer)
    : next_(next), observer_(observer) {}

void DiagnosticCollector::BeginSourceLine(std::string_view text) {
  source_text_ = text;
  ++line_number_;
  pending_.clear();
  line_start_ = diagnostics_.size();
  message_from_warning_.clear();
  if (observer_ != nullptr) observer_->SourceLine(text);
}

void DiagnosticCollector::AddFileNote(Rule rule) {
  Diagnostic diagnostic;
  diagnostic.line = 1;
  diagnostic.column = 1;
  diagnostic.severity = Severity::kNote;
  diagnostic.rule = rule;
  const RuleInfo* info = FindRuleInfo(rule);
  if (info != nullptr) diagnostic.message = std::string(info->short_description);
  std::string key(RuleId(rule));
  diagnostic.fingerprint = HashBytes(key);
  diagnostics_.push_back(std::move(diagnostic));
}

void DiagnosticCollector::WriteOutputLine(std::size_t blank_count, std::string_view text,
                                          const LineOrigin& origin) {
  next_.WriteOutputLine(blank_count, text, origin);
  ++lines_written_;
  if (observer_ != nullptr) observer_->OutputLine(blank_count, text);
  if (origin.rule == Rule::kNone) return;
  Pending pending{origin.rule, origin.kind, origin.stage, {}};
  if (origin.kind == LineKind::kWarning && text.substr(0, kWarningMark.size()) == kWarningMark) {
    pending.warning_text = std::string(text.substr(kWarningMark.size()));
  }
  pending_.push_back(std::move(pending));
}

void DiagnosticCollector::Add(Rule rule, Severity severity, std::size_t column, std::string message,
                              bool message_is_warning_text) {
  for (std::size_t i = line_start_; i < diagnostics_.size(); ++i) {
    Diagnostic& seen = diagnostics_[i];
    if (seen.rule != rule) continue;
    // The same construct on the same line: keep one diagnostic, with the
    // warning's own text when one of its lines is a warning line.
    if (severity == Severity::kWarning) seen.severity = Severity::kWarning;
    if (message_is_warning_text && !message_from_warning_[i - line_start_]) {
      seen.message = std::move(message);
      message_from_warning_[i - line_start_] = true;
    }
    return;
  }
  Diagnostic diagnostic;
  diagnostic.line = line_number_;
  diagnostic.column = column;
  diagnostic.severity = severity;
  diagnostic.rule = rule;
  diagnostic.message = std::move(message);
  diagnostics_.push_back(std::move(diagnostic));
  message_from_warning_.push_back(message_is_warning_text);
}

void DiagnosticCollector::EndSourceLine(const SourceLineReport& report) {
  next_.EndSourceLine(report);
  if (observer_ != nullptr) observer_->EndSourceLine();

  const std::size_t statement_column = report.indent + 1;
  const std::size_t picture_column =
      report.picture_column > 0 ? report.picture_column : statement_column;
  auto column_of = [&](Rule rule) {
    return IsPictureRule(rule) ? picture_column : statement_column;
  };
  auto sentence_of = [](Rule rule) {
    const RuleInfo* info = FindRuleInfo(rule);
    return info != nullptr ? std::string(info->short_description) : std::string();
  };

  if (report.picture_unsplit) {
    Add(Rule::kPictureUnsplit, Severity::kNote, picture_column, sentence_of(Rule::kPictureUnsplit),
        false);
  }
  for (Pending& pending : pending_) {
    const bool manual =
        pending.kind == LineKind::kWarning || pending.kind == LineKind::kPlaceholder;
    const bool has_text = !pending.warning_text.empty();
    Add(pending.rule, manual ? Severity::kWarning : Severity::kNote, column_of(pending.rule),
        has_text ? std::move(pending.warning_text) : sentence_of(pending.rule), has_text);
  }
  if (!report.abbreviation_written.empty()) {
    std::string message = "'";
    message.append(report.abbreviation_written).append("' is an abbreviation of ");
    message.append(report.abbreviation_full);
    message.append(report.abbreviation_expanded
                       ? ", written in full before translation"
                       : ", which is not translated; write it in full or convert with "
                         "--expand-abbreviations");
    Add(Rule::kAbbreviatedKeyword,
        report.abbreviation_expanded ? Severity::kNote : Severity::kWarning, statement_column,
        std::move(message), false);
  }
  if (report.statement_rule != Rule::kNone) {
    // Rules of a suppressed statement reach the sink only through the report.
    Add(report.statement_rule, Severity::kNote, column_of(report.statement_rule),
        sentence_of(report.statement_rule), false);
  }
  pending_.clear();

  if (diagnostics_.size() == line_start_) return;
  // Within a line, by column; the order of the output lines breaks ties.
  std::stable_sort(diagnostics_.begin() + static_cast<long>(line_start_), diagnostics_.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.column < b.column; });
  for (std::size_t i = line_start_; i < diagnostics_.size(); ++i) {
    Diagnostic& diagnostic = diagnostics_[i];
    std::string key(RuleId(diagnostic.rule));
    key += '\0';
    key += source_text_;
    const std::uint64_t key_hash = HashBytes(key);
    const int occurrence = occurrences_[key_hash]++;
    key = HashHex(key_hash);
    key += ':';
    key += std::to_string(occurrence);
    diagnostic.fingerprint = HashBytes(key);
  }
}

}  // namespace prg2zarvo
