/*
 * Gathers what is known about one source line and gives out its diagnostics when the line ends.
 * For a line that is converted, BeginSourceLine resets the state, WriteOutputLine passes each
 * output line on and remembers its rule, and EndSourceLine joins these with the report, then
 * selects, sorts and sends the result to the sink and the observers. Add merges whatever shares a
 * rule, so the order of its calls decides which column and text survive. Lines passed through
 * untouched take a shorter way that only counts them, unless an observer wants them singly.
 */
#include "batch/collect/diagnostic_collector.h"

#include <algorithm>
#include <utility>

namespace prg2zarvo {

namespace {

constexpr std::string_view kWarningMark = "*!!! ";

// Diagnostics of these rules point at the picture, where the report gives its column, instead of
// at the start of the statement.
bool IsPictureRule(Rule rule) {
  return rule == Rule::kPictureFunction || rule == Rule::kPictureLogical ||
         rule == Rule::kPictureYesNo || rule == Rule::kPictureUnsplit;
}

std::string_view SentenceOf(Rule rule) { return InfoOf(rule).short_description; }

}  // namespace

DiagnosticCollector::DiagnosticCollector(OutputSink& next, DiagnosticSink& sink,
                                         LineObserver* observer)
    : next_(next), sink_(sink) {
  if (observer != nullptr) observers_.push_back(observer);
}

// Must come before DroppedNul for the same line, because it clears the column that call sets. Only
// the counts go back to 0; the vectors keep their entries for reuse.
void DiagnosticCollector::BeginSourceLine(std::string_view text) {
  source_text_ = text;
  ++line_number_;
  dropped_nul_column_ = 0;
  pending_count_ = 0;
  line_count_ = 0;
  for (LineObserver* observer : observers_) observer->SourceLine(text);
}

// Observers and selection are consulted at once, so both must be set before this call: without an
// observer the note is not kept.
void DiagnosticCollector::ShowFileNote(Rule rule) {
  if (!observers_.empty() && selection_.Reports(rule, Severity::kNote)) {
    file_notes_.push_back(FileNote(rule));
  }
}

// Only remembers the rule here: the columns come with the report, which arrives after the line's
// last output line.
void DiagnosticCollector::WriteOutputLine(std::size_t blank_count, std::string_view text,
                                          const LineOrigin& origin) {
  next_.WriteOutputLine(blank_count, text, origin);
  ++lines_written_;
  for (LineObserver* observer : observers_) observer->OutputLine(blank_count, text, origin);
  if (origin.rule == Rule::kNone) return;
  if (pending_count_ == pending_.size()) pending_.emplace_back();
  Pending& pending = pending_[pending_count_++];
  pending.rule = origin.rule;
  pending.kind = origin.kind;
  // A line written behind a tab indent carries the indent in its text.
  const std::string_view shown = text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
  // For "\t*!!! check this" the warning text is "check this". A bare mark has no text of its own,
  // so its diagnostic falls back to the rule's sentence.
  pending.has_warning_text = origin.kind == LineKind::kWarning &&
                             shown.substr(0, kWarningMark.size()) == kWarningMark &&
                             shown.size() > kWarningMark.size();
  if (pending.has_warning_text) pending.warning_text.assign(shown.substr(kWarningMark.size()));
}

// Merges by rule alone: a second call for the same rule can raise the severity to warning but
// never lower it, and the first call's column stays. Of several warning texts the first wins; a
// rule's sentence gives way to it even when the sentence came first.
void DiagnosticCollector::Add(Rule rule, Severity severity, std::size_t column,
                              std::string_view message, bool message_is_warning_text) {
  for (std::size_t i = 0; i < line_count_; ++i) {
    Diagnostic& seen = line_[i];
    if (seen.rule != rule) continue;
    // The same construct on the same line: keep one diagnostic, with the
    // warning's own text when one of its lines is a warning line.
    if (severity == Severity::kWarning) seen.severity = Severity::kWarning;
    if (message_is_warning_text && !message_from_warning_[i]) {
      seen.message.assign(message);
      message_from_warning_[i] = true;
    }
    return;
  }
  if (line_count_ == line_.size()) {
    line_.emplace_back();
    message_from_warning_.push_back(false);
  }
  Diagnostic& diagnostic = line_[line_count_];
  diagnostic.line = line_number_;
  diagnostic.column = column;
  diagnostic.severity = severity;
  diagnostic.rule = rule;
  diagnostic.message.assign(message);
  diagnostic.fingerprint = 0;
  message_from_warning_[line_count_] = message_is_warning_text;
  ++line_count_;
}

// With word "COLO", key "SET COLOR" and an empty result this gives "'COLO' was read as COLOR of
// the keyword SET COLOR; the line became empty". The view returned points into a member and holds
// until the next call.
std::string_view DiagnosticCollector::KeywordPrefixMessage(const KeywordPrefix& prefix) {
  const std::string_view key = prefix.key;
  const std::size_t blank = key.rfind(' ');
  std::string& message = keyword_prefix_message_;
  message.assign("'").append(prefix.word).append("' was read as ");
  if (blank != std::string_view::npos) message.append(key.substr(blank + 1)).append(" of ");
  message.append("the keyword ").append(key);
  if (prefix.result.empty()) {
    message.append("; the line became empty");
  } else {
    message.append("; the line became '").append(prefix.result).append("'");
  }
  return message;
}

void DiagnosticCollector::EndSourceLine(const SourceLineReport& report) {
  next_.EndSourceLine(report);

  const std::size_t statement_column = report.indent + 1;
  // Columns count from 1, so an indent of 4 puts the statement in column 5. A picture column of 0
  // means the report has none.
  const std::size_t picture_column =
      report.picture_column > 0 ? report.picture_column : statement_column;
  auto column_of = [&](Rule rule) {
    return IsPictureRule(rule) ? picture_column : statement_column;
  };

  if (dropped_nul_column_ != 0) {
    Add(Rule::kNulDropped, Severity::kNote, dropped_nul_column_, SentenceOf(Rule::kNulDropped),
        false);
  }
  if (report.picture_unsplit) {
    Add(Rule::kPictureUnsplit, Severity::kNote, picture_column, SentenceOf(Rule::kPictureUnsplit),
        false);
  }
  for (std::size_t i = 0; i < pending_count_; ++i) {
    const Pending& pending = pending_[i];
    // A statement left incomplete asks for work as a warning line does.
    const bool manual = pending.kind == LineKind::kWarning ||
                        pending.kind == LineKind::kPlaceholder ||
                        InfoOf(pending.rule).severity == Severity::kWarning;
    Add(pending.rule, manual ? Severity::kWarning : Severity::kNote, column_of(pending.rule),
        pending.has_warning_text ? std::string_view(pending.warning_text)
                                 : SentenceOf(pending.rule),
        pending.has_warning_text);
  }
  pending_count_ = 0;
  if (!report.abbreviation_written.empty()) {
    abbreviation_message_ = "'";
    abbreviation_message_.append(report.abbreviation_written).append("' is an abbreviation of ");
    abbreviation_message_.append(report.abbreviation_full);
    abbreviation_message_.append(
        report.abbreviation_expanded
            ? ", written in full before translation"
            : ", which is not translated; write it in full or convert with "
              "--expand-abbreviations");
    Add(Rule::kAbbreviatedKeyword,
        report.abbreviation_expanded ? Severity::kNote : Severity::kWarning, statement_column,
        abbreviation_message_, false);
  }
  if (report.hidden_by_tab) {
    // Where the hidden statement begins, behind the tabs and blanks.
    const std::size_t behind = source_text_.find_first_not_of(" \t");
    // For "\t\tX" the first character behind the tabs is at index 2, so the column is 3. A line of
    // nothing but tabs and blanks gets the column just past its end.
    Add(Rule::kTabIndent, Severity::kWarning,
        (behind == std::string_view::npos ? source_text_.size() : behind) + 1,
        SentenceOf(Rule::kTabIndent), false);
  }
  if (report.keyword_prefix != nullptr) {
    Add(Rule::kKeywordPrefix, Severity::kWarning, statement_column,
        KeywordPrefixMessage(*report.keyword_prefix), false);
  }
  // When the rule also had output lines, Add finds their diagnostic and leaves its severity and
  // text alone.
  if (report.statement_rule != Rule::kNone) {
    // Rules of a suppressed statement reach the sink only through the report.
    Add(report.statement_rule, Severity::kNote, column_of(report.statement_rule),
        SentenceOf(report.statement_rule), false);
  }

  // Selected once a construct's lines have made its one diagnostic, whose
  // severity is the highest of theirs.
  std::size_t kept = selects_all_ ? line_count_ : 0;
  // Moves the reported ones to the front in their order: if only the second of three is
  // unselected, the third is swapped into its place and kept ends at 2. Swapping keeps the
  // strings' room for later lines. message_from_warning_ is not moved along, so no Add may follow
  // for this line.
  for (std::size_t i = kept; i < line_count_; ++i) {
    if (!selection_.Reports(line_[i].rule, line_[i].severity)) continue;
    if (kept != i) std::swap(line_[kept], line_[i]);
    ++kept;
  }
  line_count_ = kept;

  // Within a line, by column; the order of the output lines breaks ties.
  // Lines hold a handful at most, so an insertion sort keeps it stable
  // without a buffer.
  for (std::size_t i = 1; i < line_count_; ++i) {
    // The strict comparison leaves equal columns in place: 5, 1, 5 becomes 1, 5, 5 with the two
    // fives in their old order.
    for (std::size_t k = i; k > 0 && line_[k].column < line_[k - 1].column; --k) {
      std::swap(line_[k], line_[k - 1]);
    }
  }
  if (line_keys_) {
    for (std::size_t i = 0; i < line_count_; ++i) {
      line_[i].fingerprint = LineKey(line_[i].rule, source_text_);
    }
  }
  // The sink gets the diagnostics one at a time, while observers are told about each line ended
  // here, also one with none.
  for (std::size_t i = 0; i < line_count_; ++i) sink_.Add(line_[i]);
  if (!observers_.empty()) ShowObservers();
}

// One observer that does not take passed lines together makes all of them see the lines one by
// one. With no observers the lines stay together.
void DiagnosticCollector::WritePassedLines(const PassedLines& lines) {
  bool together = true;
  for (const LineObserver* observer : observers_) {
    together = together && observer->TakesPassedLines();
  }
  if (together) {
    for (LineObserver* observer : observers_) observer->SeePassedLines(lines);
  } else {
    ForEachPassedLine(lines, [&](std::string_view line) {
      BeginSourceLine(line);
      WritePassedLine(line, lines.row);
    });
    // BeginSourceLine has already counted each of these lines, so going on to the sums below would
    // count them twice.
    return;
  }
  line_number_ += lines.count;
  lines_written_ += lines.count;
  next_.WritePassedLines(lines);
}

// Observers take one contiguous array, so the line's diagnostics are copied behind the waiting
// file notes. Clearing the notes afterwards makes sure they are shown once; until a line ends
// through here they keep waiting.
void DiagnosticCollector::ShowObservers() {
  if (!file_notes_.empty()) {
    for (std::size_t i = 0; i < line_count_; ++i) file_notes_.push_back(line_[i]);
    for (LineObserver* observer : observers_) {
      observer->EndSourceLine(file_notes_.data(), file_notes_.size());
    }
    file_notes_.clear();
    return;
  }
  for (LineObserver* observer : observers_) observer->EndSourceLine(line_.data(), line_count_);
}

}  // namespace prg2zarvo
