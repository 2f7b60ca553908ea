/*
 * Builds the two machine-readable reports as strings, appending JSON by hand in document order.
 * Paths and messages are first brought to UTF-8, or percent-encoded where SARIF wants a URI, and
 * only then quoted by JsonString, which does no decoding of its own. Separators go in front of an
 * element instead of behind it, so a loop need not know which element is last. Both reports
 * identify rules by their position in ReportedRules(), so its order ties the counts and indexes to
 * the ids.
 */
#include "batch/report.h"

#include "batch/content_hash.h"
#include "batch/rules.h"
#include "batch/summary.h"

#ifndef PRG2ZARVO_VERSION
// Used when the build does not define the macro; a definition has to be a string literal or other
// text that JsonString accepts.
#define PRG2ZARVO_VERSION "unknown"
#endif

namespace prg2zarvo {

namespace {

// The status as the JSON report names it.
std::string_view StatusName(FileStatus status) {
  // There is no default case, so compilers that check enum switches can point out a new status
  // without a name. The return after the switch reports a value outside the enumerators as a
  // failure, not as a success.
  switch (status) {
    case FileStatus::kConverted:
      return "converted";
    case FileStatus::kUnchanged:
      return "unchanged";
    case FileStatus::kSkipped:
      return "skipped";
    case FileStatus::kFailed:
      return "failed";
  }
  return "failed";
}

}  // namespace

// Bytes from 0x80 up pass through unchanged, so the caller must hand over valid UTF-8; anything
// else would make the whole report malformed.
std::string JsonString(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : utf8) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative: it would pass the c <
    // 0x20 test below and index kHex out of range.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string PathToUri(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  // An absolute path has no base to be relative to.
  std::string uri = !path.empty() && path[0] == '/' ? "file://" : "";
  for (char ch : path) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string JsonReport(const std::vector<FileResult>& results, bool dry_run) {
  std::string out = "{\n";
  out += "  \"tool\": {\"name\": \"prg2zarvo\", \"version\": " + JsonString(PRG2ZARVO_VERSION) +
         "},\n";
  out += std::string("  \"dry_run\": ") + (dry_run ? "true" : "false") + ",\n";
  out += "  \"files\": [";
  for (std::size_t f = 0; f < results.size(); ++f) {
    const FileResult& result = results[f];
    out += f == 0 ? "\n" : ",\n";
    out += "    {\"path\": " + JsonString(PathToUtf8(result.path));
    // An empty output path becomes a JSON null without quotes, which readers can tell from a
    // string.
    out += ", \"output\": " + (result.output_path.empty()
                                   ? std::string("null")
                                   : JsonString(PathToUtf8(result.output_path)));
    out += ", \"status\": " + JsonString(StatusName(result.status));
    out += std::string(", \"line_ends\": ") + (result.lf_line_ends ? "\"lf\"" : "\"dos\"");
    out += ", \"lines_read\": " + std::to_string(result.lines_read);
    out += ", \"lines_written\": " + std::to_string(result.lines_written);
    out += ", \"manual_work\": " + std::to_string(ManualWork(result));
    out += ",\n     \"errors\": [";
    // Errors are decoded as path text, while the diagnostic messages below are decoded from code
    // page 437; the two decoders are not interchangeable for bytes beyond ASCII.
    for (std::size_t i = 0; i < result.errors.size(); ++i) {
      out += (i == 0 ? "" : ", ") + JsonString(PathToUtf8(result.errors[i]));
    }
    out += "],\n     \"diagnostics\": [";
    for (std::size_t i = 0; i < result.diagnostics.size(); ++i) {
      const Diagnostic& d = result.diagnostics[i];
      out += i == 0 ? "\n" : ",\n";
      out += "       {\"line\": " + std::to_string(d.line) +
             ", \"column\": " + std::to_string(d.column) +
             ", \"severity\": " + JsonString(SeverityName(d.severity)) +
             ", \"rule\": " + JsonString(RuleId(d.rule)) +
             ", \"message\": " + JsonString(Cp437ToUtf8(d.message)) + "}";
    }
    // The bracket closes on the same line when the list is empty, giving "[]", and on a line of
    // its own after the last diagnostic otherwise.
    out += result.diagnostics.empty() ? "]}" : "\n     ]}";
  }
  out += results.empty() ? "],\n" : "\n  ],\n";

  const Summary summary = Summarize(results);
  out += "  \"summary\": {\"files\": " + std::to_string(summary.files) +
         ", \"converted\": " + std::to_string(summary.converted) +
         ", \"unchanged\": " + std::to_string(summary.unchanged) +
         ", \"skipped\": " + std::to_string(summary.skipped) +
         ", \"failed\": " + std::to_string(summary.failed) +
         ", \"lines_read\": " + std::to_string(summary.lines_read) +
         ", \"lines_written\": " + std::to_string(summary.lines_written) + ",\n";
  out += "    \"rules\": {";
  bool first = true;
  for (std::size_t i = 0; i < summary.rule_counts.size(); ++i) {
    // Rules that never fired are left out, so the comma depends on `first` and not on i: counts 0,
    // 3, 0, 1 write the entries for i = 1 and i = 3, with one comma between them. The index into
    // rule_counts must match the one into ReportedRules().
    if (summary.rule_counts[i] == 0) continue;
    out += (first ? "" : ", ") + JsonString(ReportedRules()[i].id) + ": " +
           std::to_string(summary.rule_counts[i]);
    first = false;
  }
  out += "},\n    \"manual_work\": [";
  for (std::size_t i = 0; i < summary.manual_work.size(); ++i) {
    out += (i == 0 ? "" : ", ") + std::string("{\"path\": ") +
           JsonString(PathToUtf8(summary.manual_work[i].first)) +
           ", \"warnings\": " + std::to_string(summary.manual_work[i].second) + "}";
  }
  out += "]}\n}\n";
  return out;
}

// Only diagnostics become results here; a file's status, errors and line counts go into the JSON
// report. The rule table lists every reported rule, fired or not.
std::string SarifReport(const std::vector<FileResult>& results) {
  const std::vector<RuleInfo>& rules = ReportedRules();
  std::string out = "{\n";
  out += "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n";
  out += "  \"version\": \"2.1.0\",\n";
  out += "  \"runs\": [{\n";
  out += "    \"tool\": {\"driver\": {\n";
  out += "      \"name\": \"prg2zarvo\",\n";
  out += "      \"version\": " + JsonString(PRG2ZARVO_VERSION) + ",\n";
  out += "      \"rules\": [";
  for (std::size_t i = 0; i < rules.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out +=
        "        {\"id\": " + JsonString(rules[i].id) +
        ", \"shortDescription\": {\"text\": " + JsonString(rules[i].short_description) +
        "}, \"fullDescription\": {\"text\": " + JsonString(rules[i].full_description) +
        "}, \"defaultConfiguration\": {\"level\": " + JsonString(SeverityName(rules[i].severity)) +
        "}}";
  }
  out += "\n      ]\n    }},\n";
  out += "    \"results\": [";
  // Shared by all files because SARIF keeps the results of a run in one flat array; resetting it
  // for each file would drop the comma between two files' results.
  bool first = true;
  for (const FileResult& result : results) {
    for (const Diagnostic& d : result.diagnostics) {
      out += first ? "\n" : ",\n";
      first = false;
      // In SARIF, ruleIndex is a position in the driver's rules array, so RuleIndex() must agree
      // with the order in which the loop above wrote ReportedRules(). Consumers use
      // partialFingerprints to recognize the same result in a later run.
      out += "      {\"ruleId\": " + JsonString(RuleId(d.rule)) +
             ", \"ruleIndex\": " + std::to_string(RuleIndex(d.rule)) +
             ", \"level\": " + JsonString(SeverityName(d.severity)) +
             ", \"message\": {\"text\": " + JsonString(Cp437ToUtf8(d.message)) + "}" +
             ", \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " +
             JsonString(PathToUri(result.path)) +
             "}, \"region\": {\"startLine\": " + std::to_string(d.line) +
             ", \"startColumn\": " + std::to_string(d.column) +
             "}}}], \"partialFingerprints\": {\"prg2zarvo/v1\": " +
             JsonString(HashHex(d.fingerprint)) + "}}";
    }
  }
  out += first ? "]\n" : "\n    ]\n";
  out += "  }]\n}\n";
  return out;
}

}  // namespace prg2zarvo
