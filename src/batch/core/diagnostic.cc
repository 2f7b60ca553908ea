/*
 * Writes diagnostics as one-line messages in GCC's layout and computes the hashes that identify
 * them. AppendDiagnostic puts place, severity, message and rule id into the caller's string, and
 * FormatDiagnostic is the same without colour. DecodeMessage is a separate step that makes a
 * message UTF-8, as the formatting itself uses no code page. For fingerprints, LineKey hashes a
 * rule with its source line, and FingerprintOf adds an occurrence number to such a key.
 */
#include "batch/core/diagnostic.h"

#include <algorithm>

#include "batch/core/name_quoting.h"
#include "state/content_hash.h"
#include "text/byte_scan.h"

namespace prg2zarvo {

namespace {

void AppendDecimal(unsigned long value, std::string& out) {
  char digits[24];
  std::size_t n = 0;
  // Digits come out lowest first and are then copied in reverse. Testing after the step makes 0
  // print as "0", and 24 places exceed the 20 digits of a 64-bit value.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

// A control character of a message but tab, written escaped.
bool NeedsEscape(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

}  // namespace

std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic) {
  std::string text;
  AppendDiagnostic(path, diagnostic, text);
  return text;
}

void AppendDiagnostic(std::string_view path, const Diagnostic& diagnostic, std::string& out,
                      bool color) {
  // GCC's colours: the place bold, errors bold red, warnings bold magenta,
  // notes bold cyan.
  const std::string_view bold = color ? "\033[1m" : "";
  // Without colour these strings are all empty, so the same appends below serve both forms.
  const std::string_view reset = color ? "\033[m" : "";
  const std::string_view severity_color = !color                                    ? ""
                                          : diagnostic.severity == Severity::kError ? "\033[1;31m"
                                          : diagnostic.severity == Severity::kWarning
                                              ? "\033[1;35m"
                                              : "\033[1;36m";
  out += bold;
  out += PrintableName(path);
  out += ':';
  AppendDecimal(static_cast<unsigned long>(diagnostic.line), out);
  out += ':';
  AppendDecimal(diagnostic.column, out);
  out += ':';
  out += reset;
  out += ' ';
  out += severity_color;
  out += SeverityName(diagnostic.severity);
  out += ':';
  out += reset;
  out += ' ';
  std::string_view message = diagnostic.message;
  // Copies the run up to the next control character, escapes that one and goes on behind it: "a",
  // line feed, "b" takes two rounds. A line feed in a message therefore cannot break the
  // diagnostic's line.
  for (;;) {
    const std::size_t plain = static_cast<std::size_t>(
        std::find_if(message.begin(), message.end(), NeedsEscape) - message.begin());
    out.append(message.data(), plain);
    if (plain == message.size()) break;
    AppendCEscape(static_cast<unsigned char>(message[plain]), out);
    message.remove_prefix(plain + 1);
  }
  out += " [";
  out += severity_color;
  out += RuleId(diagnostic.rule);
  out += reset;
  out += ']';
}

void DecodeMessage(const CodePage& code_page, Diagnostic& diagnostic) {
  // Pure ASCII messages are left as they are. Call this once per diagnostic: a second pass through
  // a single-byte page would decode the UTF-8 bytes as characters of their own.
  if (CountLeadingAscii(diagnostic.message) < diagnostic.message.size()) {
    diagnostic.message = code_page.ToUtf8(diagnostic.message);
  }
}

Diagnostic FileNote(Rule rule) {
  Diagnostic diagnostic;
  diagnostic.line = 1;
  diagnostic.column = 1;
  diagnostic.severity = Severity::kNote;
  diagnostic.rule = rule;
  diagnostic.message = std::string(InfoOf(rule).short_description);
  // Made from the rule id alone, so notes of one rule have the same fingerprint in whatever file
  // they stand.
  diagnostic.fingerprint = HashBytes(RuleId(rule));
  return diagnostic;
}

std::uint64_t LineKey(Rule rule, std::string_view source_line) {
  ContentHash key;
  key.Update(RuleId(rule));
  // The zero byte marks where the id ends; without it "ab" with "c" would hash like "a" with "bc".
  key.Update("\0", 1);
  key.Update(source_line);
  return key.Digest();
}

std::uint64_t FingerprintOf(std::uint64_t line_key, int occurrence) {
  // The hashed text is the key in hex, a colon and the number, so equal lines under one rule
  // differ by `occurrence`. No line number goes in, so moving a line does not in itself change the
  // result.
  std::string key = HashHex(line_key);
  key += ':';
  AppendDecimal(static_cast<unsigned long>(occurrence), key);
  return HashBytes(key);
}

}  // namespace prg2zarvo
