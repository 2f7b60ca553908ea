/*
 * Packs each diagnostic into one byte record and counts it as it goes in, then unpacks the records
 * in the same order. Append builds the whole record in record_ before handing it to bytes_, and
 * Reader::Next takes the fields back in that same sequence, so the two must change together. The
 * counts are kept beside the bytes, so totals need no reading back.
 */
#include "batch/core/diagnostic_log.h"

#include "text/byte_scan.h"

namespace prg2zarvo {

// Whatever is not a warning goes to `notes`, so total minus total_warnings is the number of notes.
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

// A record: line, column (both as base-128 numbers), one byte of rule (its
// low six bits) and severity (the top two), the fingerprint in eight bytes (least significant
// first), the message's length and its bytes.
static_assert(kRuleCount <= 0x40, "a rule and a severity share one byte of a diagnostic record");

// Seven bits go out at a time, lowest first, with the top bit set on each byte but the last: 300
// becomes 0xAC 0x02, and 0 still takes one byte.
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
  record_ +=
      static_cast<char>(static_cast<unsigned>(rule) | (static_cast<unsigned>(severity) << 6));
  for (int i = 0; i < 8; ++i) record_ += static_cast<char>((fingerprint >> (8 * i)) & 0xFF);
  AppendNumber(message.size());
  record_ += message;
  bytes_.Append(record_);
  counts_.Add(rule, severity);
  // Once set, the flag stays set until Clear, so later messages need no scan.
  if (!quotes_non_ascii_) quotes_non_ascii_ = CountLeadingAscii(message) < message.size();
}

void DiagnosticLog::Clear() {
  bytes_.Clear();
  counts_ = DiagnosticCounts();
  quotes_non_ascii_ = false;
}

bool DiagnosticLog::Reader::ReadNumber(std::uint64_t* value) {
  *value = 0;
  // Shifts 0 to 63 make ten bytes, enough for 64 bits; a number that has not ended by then is
  // refused.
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
  // The fields go into locals first, so a record that breaks off before its message leaves
  // `diagnostic` untouched.
  if (!ReadNumber(&line) || !ReadNumber(&column) || !reader_.ReadByte(&kind) ||
      !reader_.Read(reinterpret_cast<char*>(print), sizeof print) || !ReadNumber(&size)) {
    return false;
  }
  diagnostic->line = static_cast<long>(line);
  diagnostic->column = static_cast<std::size_t>(column);
  diagnostic->rule = static_cast<Rule>(kind & 0x3F);
  diagnostic->severity = static_cast<Severity>(kind >> 6);
  diagnostic->fingerprint = 0;
  // Starts from the last byte, the most significant, because Append wrote the lowest first.
  for (int i = 7; i >= 0; --i) diagnostic->fingerprint = (diagnostic->fingerprint << 8) | print[i];
  diagnostic->message.clear();
  return reader_.ReadInto(static_cast<std::size_t>(size), diagnostic->message);
}

std::vector<Diagnostic> DiagnosticLog::ReadAll() const {
  std::vector<Diagnostic> all;
  Reader reader(*this);
  Diagnostic diagnostic;
  while (reader.Next(&diagnostic)) all.push_back(diagnostic);
  return all;
}

}  // namespace prg2zarvo
