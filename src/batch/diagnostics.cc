/*
 * Makes diagnostics from the converter's output, writes them as text and keeps them in a compact
 * log. The collector takes a source line through BeginSourceLine, WriteOutputLine and
 * EndSourceLine, in that order, and sends the finished diagnostics to a sink, by default its own
 * DiagnosticLog. The log packs each into a byte record that its Reader unpacks field by field, so
 * Append and Next must change together. Occurrence counters outlive the line, which makes full
 * fingerprints depend on the order in which the lines arrive.
 */
#include "batch/diagnostics.h"

#include <utility>

#include "batch/content_hash.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kWarningMark = "*!!! ";

// EndSourceLine places these rules at the picture's column and the others at the start of the
// statement.
bool IsPictureRule(Rule rule) {
  return rule == Rule::kPictureFunction || rule == Rule::kPictureLogical ||
         rule == Rule::kPictureYesNo || rule == Rule::kPictureUnsplit;
}

std::string_view SentenceOf(Rule rule) { return InfoOf(rule).short_description; }

// Digits come out lowest first and are copied back in reverse: 407 is stored as 7, 0, 4. The
// do-while writes a single 0 for zero, and 24 places are enough for the 20 digits of a 64-bit
// number.
void AppendDecimal(unsigned long value, std::string& out) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

}  // namespace

std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic) {
  std::string text;
  AppendDiagnostic(path, diagnostic, text);
  return text;
}

void AppendDiagnostic(std::string_view path, const Diagnostic& diagnostic, std::string& out) {
  out += path;
  out += ':';
  AppendDecimal(static_cast<unsigned long>(diagnostic.line), out);
  out += ':';
  AppendDecimal(diagnostic.column, out);
  out += ": ";
  out += SeverityName(diagnostic.severity);
  out += ": ";
  std::string_view message = diagnostic.message;
  // Each round copies the text before a CR or LF and writes the two-character escape in its place;
  // the round that finds neither copies the rest and ends. The message "a", CR, LF, "b" thus
  // becomes a\r\nb with visible backslashes, on one line.
  for (;;) {
    const std::size_t special = message.find_first_of("\r\n");
    out += message.substr(0, special);
    if (special == std::string_view::npos) break;
    out += message[special] == '\n' ? "\\n" : "\\r";
    message.remove_prefix(special + 1);
  }
  out += " [";
  out += RuleId(diagnostic.rule);
  out += ']';
}

std::string FormatFileError(std::string_view path, std::string_view reason) {
  std::string text = "prg2zarvo: ";
  text += path;
  text += ": ";
  text += reason;
  return text;
}

Diagnostic FileNote(Rule rule) {
  Diagnostic diagnostic;
  diagnostic.line = 1;
  diagnostic.column = 1;
  diagnostic.severity = Severity::kNote;
  diagnostic.rule = rule;
  diagnostic.message = std::string(SentenceOf(rule));
  diagnostic.fingerprint = HashBytes(RuleId(rule));
  return diagnostic;
}

std::uint64_t LineKey(Rule rule, std::string_view source_line) {
  ContentHash key;
  key.Update(RuleId(rule));
  // The NUL keeps id and text apart, so that moving characters from one to the other changes the
  // hashed bytes. The explicit length is needed, as the literal read as a C string would be empty.
  key.Update("\0", 1);
  key.Update(source_line);
  return key.Digest();
}

// Hashes the key's hex form, a colon and the occurrence in decimal; another format would change
// every fingerprint made here.
std::uint64_t FingerprintOf(std::uint64_t line_key, int occurrence) {
  std::string key = HashHex(line_key);
  key += ':';
  AppendDecimal(static_cast<unsigned long>(occurrence), key);
  return HashBytes(key);
}

// Every severity but kWarning is counted as a note, and total covers both.
void DiagnosticCounts::Add(Rule rule, Severity severity) {
  const std::size_t index = static_cast<std::size_t>(rule);
  if (severity == Severity::kWarning) {
    ++warnings[index];
    ++total_warnings;
  } else {
    ++notes[index];
  }
  ++total;
}

long DiagnosticCounts::Of(Rule rule) const {
  const std::size_t index = static_cast<std::size_t>(rule);
  return static_cast<long>(warnings[index]) + static_cast<long>(notes[index]);
}

// A record: line, column (both as base-128 numbers), one byte of rule and
// severity, the fingerprint in eight bytes (least significant first), the
// message's length and its bytes.
static_assert(kRuleCount <= 0x80, "a rule and a severity share one byte of a diagnostic record");

// The top bit says that another byte follows: 300 is written as 0xAC (its low seven bits, 0x2C,
// plus the mark) and then 0x02.
void DiagnosticLog::AppendNumber(std::uint64_t value) {
  while (value >= 0x80) {
    record_ += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  record_ += static_cast<char>(value);
}

void DiagnosticLog::Append(long line, std::size_t column, Severity severity, Rule rule,
                           std::string_view message, std::uint64_t fingerprint) {
  record_.clear();
  AppendNumber(static_cast<std::uint64_t>(line));
  AppendNumber(column);
  // The top bit marks a warning and the low seven hold the rule: rule 5 gives 0x85 as a warning
  // and 0x05 otherwise. The assertion above keeps rule values out of the top bit.
  record_ += static_cast<char>(static_cast<unsigned>(rule) |
                               (severity == Severity::kWarning ? 0x80u : 0u));
  // Eight fixed bytes, since a hash uses the full 64-bit range and would often take nine or ten in
  // base 128.
  for (int i = 0; i < 8; ++i) record_ += static_cast<char>((fingerprint >> (8 * i)) & 0xFF);
  AppendNumber(message.size());
  record_ += message;
  bytes_.Append(record_);
  counts_.Add(rule, severity);
}

void DiagnosticLog::Clear() {
  bytes_.Clear();
  counts_ = DiagnosticCounts();
}

// Undoes AppendNumber: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. It fails when the bytes run out or
// when a tenth byte still announces another.
bool DiagnosticLog::Reader::ReadNumber(std::uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    unsigned char byte;
    if (!reader_.ReadByte(&byte)) return false;
    *value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

bool DiagnosticLog::Reader::Next(Diagnostic* diagnostic) {
  if (reader_.AtEnd()) return false;
  std::uint64_t line;
  std::uint64_t column;
  unsigned char kind;
  unsigned char print[8];
  std::uint64_t size;
  // The short-circuit keeps the reads in the order Append wrote the fields, and nothing in the
  // caller's diagnostic changes until all of them have succeeded.
  if (!ReadNumber(&line) || !ReadNumber(&column) || !reader_.ReadByte(&kind) ||
      !reader_.Read(reinterpret_cast<char*>(print), sizeof print) || !ReadNumber(&size)) {
    return false;
  }
  diagnostic->line = static_cast<long>(line);
  diagnostic->column = static_cast<std::size_t>(column);
  diagnostic->rule = static_cast<Rule>(kind & 0x7F);
  diagnostic->severity = (kind & 0x80) != 0 ? Severity::kWarning : Severity::kNote;
  diagnostic->fingerprint = 0;
  for (int i = 7; i >= 0; --i) diagnostic->fingerprint = (diagnostic->fingerprint << 8) | print[i];
  diagnostic->message.clear();
  return reader_.ReadInto(static_cast<std::size_t>(size), diagnostic->message);
}

// Stops at the first false from Next, which means the end or a failed read.
std::vector<Diagnostic> DiagnosticLog::ReadAll() const {
  std::vector<Diagnostic> all;
  Reader reader(*this);
  Diagnostic diagnostic;
  while (reader.Next(&diagnostic)) all.push_back(diagnostic);
  return all;
}

// The largest size_t as memory limit keeps the collector's own log in memory for any practical
// size. Without a sink given, sink_ points into the collector itself, so such an object must stay
// where it was made.
DiagnosticCollector::DiagnosticCollector(OutputSink& next, LineObserver* observer,
                                         DiagnosticSink* sink)
    : next_(next),
      own_log_(static_cast<std::size_t>(-1)),
      sink_(sink != nullptr ? sink : &own_log_) {
  if (observer != nullptr) observers_.push_back(observer);
}

void DiagnosticCollector::BeginSourceLine(std::string_view text) {
  source_text_ = text;
  ++line_number_;
  pending_count_ = 0;
  line_count_ = 0;
  for (LineObserver* observer : observers_) observer->SourceLine(text);
}

// The sink gets the note at once, the observers only with the next EndSourceLine; call it before
// the first line is finished to have the note come first in the sink.
void DiagnosticCollector::AddFileNote(Rule rule) {
  sink_->Add(FileNote(rule));
  ShowFileNote(rule);
}

void DiagnosticCollector::ShowFileNote(Rule rule) {
  if (!observers_.empty()) file_notes_.push_back(FileNote(rule));
}

void DiagnosticCollector::WriteOutputLine(std::size_t blank_count, std::string_view text,
                                          const LineOrigin& origin) {
  next_.WriteOutputLine(blank_count, text, origin);
  ++lines_written_;
  for (LineObserver* observer : observers_) observer->OutputLine(blank_count, text, origin);
  if (origin.rule == Rule::kNone) return;
  // Entries of earlier lines are reused, so each field must be set anew below.
  if (pending_count_ == pending_.size()) pending_.emplace_back();
  Pending& pending = pending_[pending_count_++];
  pending.rule = origin.rule;
  pending.kind = origin.kind;
  pending.has_warning_text = origin.kind == LineKind::kWarning &&
                             text.substr(0, kWarningMark.size()) == kWarningMark &&
                             text.size() > kWarningMark.size();
  if (pending.has_warning_text) pending.warning_text.assign(text.substr(kWarningMark.size()));
}

// Keeps one diagnostic per rule in the current line. The first call decides the column; later ones
// may raise the severity, never lower it, and a warning line's text replaces a message only if
// that did not come from a warning line itself.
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

void DiagnosticCollector::EndSourceLine(const SourceLineReport& report) {
  next_.EndSourceLine(report);

  // Counted from 1: an indent of 4 gives column 5, which also serves when the report has no
  // picture column.
  const std::size_t statement_column = report.indent + 1;
  const std::size_t picture_column =
      report.picture_column > 0 ? report.picture_column : statement_column;
  auto column_of = [&](Rule rule) {
    return IsPictureRule(rule) ? picture_column : statement_column;
  };

  if (report.picture_unsplit) {
    Add(Rule::kPictureUnsplit, Severity::kNote, picture_column, SentenceOf(Rule::kPictureUnsplit),
        false);
  }
  // For a warning line '*!!! Check it' and a placeholder of the same rule, the result is one
  // warning saying 'Check it' in either order: the placeholder finds the text already there, or
  // its sentence is replaced by it.
  for (std::size_t i = 0; i < pending_count_; ++i) {
    const Pending& pending = pending_[i];
    const bool manual =
        pending.kind == LineKind::kWarning || pending.kind == LineKind::kPlaceholder;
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
  // Comes after the output lines, so it adds a note only when they made no diagnostic for this
  // rule.
  if (report.statement_rule != Rule::kNone) {
    // Rules of a suppressed statement reach the sink only through the report.
    Add(report.statement_rule, Severity::kNote, column_of(report.statement_rule),
        SentenceOf(report.statement_rule), false);
  }

  // Within a line, by column; the order of the output lines breaks ties.
  // Lines hold a handful at most, so an insertion sort keeps it stable
  // without a buffer.
  for (std::size_t i = 1; i < line_count_; ++i) {
    // Moves a diagnostic left only past a strictly greater column. The flags in
    // message_from_warning_ stay behind, so no Add may follow for this line.
    for (std::size_t k = i; k > 0 && line_[k].column < line_[k - 1].column; --k) {
      std::swap(line_[k], line_[k - 1]);
    }
  }
  if (fingerprints_ != Fingerprints::kNone) {
    for (std::size_t i = 0; i < line_count_; ++i) {
      Diagnostic& diagnostic = line_[i];
      const std::uint64_t key = LineKey(diagnostic.rule, source_text_);
      // The counter's old value goes into the fingerprint before it is raised, so a second
      // identical source line with the same rule gets a different one. With kLineKeys the bare key
      // is passed on and no counter is touched.
      diagnostic.fingerprint =
          fingerprints_ == Fingerprints::kLineKeys ? key : FingerprintOf(key, occurrences_[key]++);
    }
  }
  for (std::size_t i = 0; i < line_count_; ++i) sink_->Add(line_[i]);

  if (observers_.empty()) return;
  // Waiting file notes go ahead of the line's diagnostics in one array; once shown they are
  // cleared, and later lines are passed straight from line_.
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
