/*
 * Streams a run's results as JSON or SARIF text, one file at a time. Both writers append to text_,
 * which WriteOn hands to the sink in pieces, so calls must come in order: BeginFile, AddDiagnostic
 * and EndFile for each file, then Finish, which closes the brackets the constructor opened and
 * writes out the rest. Parts that belong later in the document, such as output diagnostics in JSON
 * and notifications in SARIF, wait in strings of their own. The helpers turn text, paths and error
 * lines into JSON literals and URIs; baseline.cc reads the JSON form back by its exact spelling.
 */
#include "batch/report/report.h"

#include "batch/core/summary.h"
#include "batch/core/version.h"
#include "batch/report/work_listing.h"
#include "platform/paths.h"
#include "rules/rule.h"
#include "state/content_hash.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kProgramPrefix = "prg2zarvo: ";

// An error line as a report's message: without the program's name ahead.
std::string_view WithoutProgramName(std::string_view line) {
  // substr stops at the end of the line, so a line shorter than the prefix just compares unequal.
  if (line.substr(0, kProgramPrefix.size()) == kProgramPrefix) {
    line.remove_prefix(kProgramPrefix.size());
  }
  return line;
}

// The member `name` with `path` decoded (PathToUtf8); for a path that is
// not UTF-8, which decoding could make equal to another, also the member
// `name`_bytes with its exact bytes, two lower-case hex digits a byte.
std::string JsonPathMembers(std::string_view name, std::string_view path) {
  // For the name "path" and the bytes 61 E9, which are not valid UTF-8, the result also holds
  // "path_bytes": "61e9". No braces are written, so callers can add members of their own.
  std::string members = "\"";
  members.append(name).append("\": ").append(JsonString(PathToUtf8(path)));
  if (IsValidUtf8(path)) return members;
  static const char kHex[] = "0123456789abcdef";
  members.append(", \"").append(name).append("_bytes\": \"");
  for (char ch : path) {
    const unsigned char c = static_cast<unsigned char>(ch);
    members += kHex[c >> 4];
    members += kHex[c & 15];
  }
  return members + "\"";
}

// A JSON array of the error lines, decoded as paths are.
std::string JsonErrors(const std::vector<std::string>& errors) {
  std::string text = "[";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    text += (i == 0 ? "" : ", ") + JsonString(PathToUtf8(errors[i]));
  }
  return text + "]";
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : utf8) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
    // characters below; as unsigned they are copied unchanged, which keeps UTF-8 sequences whole.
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
  // An absolute path has no base to be relative to; one on a drive
  // ("C:/app") keeps the drive's colon.
  const std::size_t drive = DriveLength(std::string(path));
  const bool on_drive = drive > 0 && path.size() > drive && path[drive] == '/';
  std::string uri = !path.empty() && path[0] == '/' ? "file://" : on_drive ? "file:///" : "";
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // Spelled-out ranges keep the choice independent of the locale. Bytes of a multibyte character
    // fall outside them, so each is encoded on its own: C3 A9 becomes %C3%A9.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/' ||
                       (on_drive && i < drive);
    if (plain) {
      uri += path[i];
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

void ReportWriter::WriteOn(bool all) {
  constexpr std::size_t kPiece = 64 << 10;
  if (text_.size() < kPiece && !all) return;
  // Once error_ is set nothing more is sent, so it keeps the first failure; the text is still
  // dropped, which keeps memory bounded for the rest of the run.
  if (!error_ && !out_.Write(text_.data(), text_.size())) error_ = FailureOf(out_);
  text_.clear();
}

namespace {

// Keeps a file's object open from BeginFile to EndFile. The two counters only decide which
// separators and line breaks are needed; files_ runs over the whole report, while diagnostics_
// starts again with each file.
class JsonReportWriter : public ReportWriter {
 public:
  JsonReportWriter(ByteSink& out, bool dry_run) : ReportWriter(out) {
    text_ = "{\n";
    text_ += "  \"tool\": {\"name\": \"prg2zarvo\", \"version\": " + JsonString(PRG2ZARVO_VERSION) +
             "},\n";
    text_ += std::string("  \"dry_run\": ") + (dry_run ? "true" : "false") + ",\n";
    text_ += "  \"files\": [";
  }

  void BeginFile(const FileResult& result) override {
    // Separators go ahead of an element, since the writer cannot know whether another will follow.
    text_ += files_ == 0 ? "\n" : ",\n";
    ++files_;
    diagnostics_ = 0;
    // Must come before the file's AddDiagnostic calls, which ask output_lines_ where each
    // diagnostic landed.
    output_lines_.Reset(result);
    // The path has to be the first member: ParseBaseline finds a file by the brace and this key
    // together.
    text_ += "    {" + JsonPathMembers("path", result.path);
    text_ += ", " + (result.output_path.empty() ? std::string("\"output\": null")
                                                : JsonPathMembers("output", result.output_path));
    text_ += ", \"status\": " + JsonString(StatusName(result.status));
    text_ += std::string(", \"line_ends\": ") + (result.lf_line_ends ? "\"lf\"" : "\"dos\"");
    text_ += ", \"code_page\": " + JsonString(result.code_page->name());
    text_ += ", \"lines_read\": " + std::to_string(result.lines_read);
    text_ += ", \"lines_written\": " + std::to_string(result.lines_written);
    text_ += ", \"manual_work\": " + std::to_string(WorkLeftOf(result));
    // null tells a count that was not set from a count of 0.
    text_ += ", \"work_left\": " +
             (result.work_left ? std::to_string(*result.work_left) : std::string("null"));
    text_ += ",\n     \"errors\": " + JsonErrors(result.errors);
    text_ += ",\n     \"work_items\": " + JsonWorkItems(result);
    // Few: the merge's note or its conflicts, written once the file's own
    // diagnostics are.
    output_diagnostics_.clear();
    for (const Diagnostic& d : result.output_diagnostics) {
      output_diagnostics_ += output_diagnostics_.empty() ? "\n" : ",\n";
      // These messages pass through PathToUtf8 here, while AddDiagnostic gets its message already
      // decoded.
      output_diagnostics_ += "       " + DiagnosticObject(d, PathToUtf8(d.message));
    }
    text_ += ",\n     \"diagnostics\": [";
  }

  void AddDiagnostic(const Diagnostic& d) override {
    text_ += diagnostics_ == 0 ? "\n" : ",\n";
    ++diagnostics_;
    // Where it lands in the output, when a work item says.
    const long output_line = output_lines_.Of(d);
    // The text null is not empty, so each diagnostic about a source line has an output_line
    // member, with or without a known line.
    text_ += "       " + DiagnosticObject(d, d.message,
                                          output_line > 0 ? std::to_string(output_line) : "null");
    WriteOn();
  }

  void EndFile() override {
    text_ += diagnostics_ == 0 ? "]" : "\n     ]";
    text_ += ",\n     \"output_diagnostics\": [";
    text_ += output_diagnostics_.empty() ? "]}" : output_diagnostics_ + "\n     ]}";
    WriteOn();
  }

  void Finish(const Summary& summary, const std::vector<std::string>& run_errors) override {
    text_ += files_ == 0 ? "],\n" : "\n  ],\n";
    text_ += "  \"errors\": " + JsonErrors(run_errors) + ",\n";
    text_ += "  \"summary\": {\"files\": " + std::to_string(summary.files) +
             ", \"converted\": " + std::to_string(summary.converted) +
             ", \"unchanged\": " + std::to_string(summary.unchanged) +
             ", \"edited\": " + std::to_string(summary.edited) +
             ", \"merged\": " + std::to_string(summary.merged) +
             ", \"conflict\": " + std::to_string(summary.conflicts) +
             ", \"skipped\": " + std::to_string(summary.skipped) +
             ", \"orphaned\": " + std::to_string(summary.orphaned) +
             ", \"failed\": " + std::to_string(summary.failed) +
             ", \"lines_read\": " + std::to_string(summary.lines_read) +
             ", \"lines_written\": " + std::to_string(summary.lines_written) + ",\n";
    text_ += "    \"work_left\": " + std::to_string(summary.work_left) +
             ", \"outputs_counted\": " + std::to_string(summary.outputs_counted) +
             ", \"finished\": " + std::to_string(summary.finished) + ",\n";
    text_ += "    \"rules\": {";
    bool first = true;
    for (std::size_t i = 0; i < summary.rule_counts.size(); ++i) {
      // Skipped rules make i useless for placing commas, hence first: counts of 0, 3, 0, 2 write
      // two members with one comma.
      if (summary.rule_counts[i] == 0) continue;
      text_ += (first ? "" : ", ") + JsonString(ReportedRules()[i].id) + ": " +
               std::to_string(summary.rule_counts[i]);
      first = false;
      WriteOn();
    }
    text_ += "},\n    \"manual_work\": [";
    for (std::size_t i = 0; i < summary.files_with_work_left.size(); ++i) {
      text_ += (i == 0 ? "" : ", ") + std::string("{") +
               JsonPathMembers("path", summary.files_with_work_left[i].first) +
               ", \"warnings\": " + std::to_string(summary.files_with_work_left[i].second) + "}";
      WriteOn();
    }
    text_ += "]}\n}\n";
    // Sends the remainder whatever its size; otherwise a report under 64 KiB would never reach the
    // sink.
    WriteOn(true);
  }

 private:
  // `output_line`, when not empty, is the member of a diagnostic about a
  // source line: where it lands in the output, or null.
  static std::string DiagnosticObject(const Diagnostic& d, const std::string& message,
                                      const std::string& output_line = {}) {
    // An empty output_line leaves the member out, as for output diagnostics, whose line is already
    // one of the output.
    return "{\"line\": " + std::to_string(d.line) + ", \"column\": " + std::to_string(d.column) +
           ", \"severity\": " + JsonString(SeverityName(d.severity)) +
           ", \"rule\": " + JsonString(RuleId(d.rule)) + ", \"message\": " + JsonString(message) +
           (output_line.empty() ? "" : ", \"output_line\": " + output_line) + "}";
  }

  DiagnosticOutputLines output_lines_;
  long files_ = 0;
  long diagnostics_ = 0;
  std::string output_diagnostics_;
};

// The results of all files share one flat array, so a file is known only by the locations
// BeginFile stores for later results, and EndFile has nothing to close. Notifications stand behind
// that array and are gathered until Finish.
class SarifReportWriter : public ReportWriter {
 public:
  SarifReportWriter(ByteSink& out, const SarifLinks& links)
      : ReportWriter(out),
        base_known_(!links.base_directory.empty()),
        open_items_(links.open_items) {
    const RuleTable& rules = ReportedRules();
    const std::string docs = std::string(PRG2ZARVO_DOC_DIR) + "/";
    text_ = "{\n";
    text_ += "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n";
    text_ += "  \"version\": \"2.1.0\",\n";
    text_ += "  \"runs\": [{\n";
    text_ += "    \"tool\": {\"driver\": {\n";
    text_ += "      \"name\": \"prg2zarvo\",\n";
    text_ += "      \"version\": " + JsonString(PRG2ZARVO_VERSION) + ",\n";
    text_ += "      \"informationUri\": " + JsonString(PathToUri(docs + "README.md")) + ",\n";
    text_ += "      \"rules\": [";
    // The order matters: results name a rule by its place in this array through ruleIndex, so it
    // must agree with RuleIndex.
    for (std::size_t i = 0; i < rules.size(); ++i) {
      // The # is added after PathToUri, which would turn it into %23 and lose the section.
      const std::string help = links.rules_page.empty()
                                   ? PathToUri(docs + "rules.md")
                                   : PathToUri(links.rules_page) + "#" + std::string(rules[i].id);
      text_ += i == 0 ? "\n" : ",\n";
      text_ += "        {\"id\": " + JsonString(rules[i].id) +
               ", \"shortDescription\": {\"text\": " + JsonString(rules[i].short_description) +
               "}, \"fullDescription\": {\"text\": " + JsonString(rules[i].full_description) +
               "}, \"helpUri\": " + JsonString(help) + ", \"defaultConfiguration\": {\"level\": " +
               JsonString(SeverityName(rules[i].severity)) + "}}";
    }
    text_ += "\n      ]\n    }},\n";
    if (base_known_) {
      std::string base = PathToUri(links.base_directory);
      // A base URI without the final slash would lose its last part when a relative path is
      // resolved: /work/app and src/a.prg would give /work/src/a.prg. base is not empty here, as
      // base_known_ holds.
      if (base.back() != '/') base += '/';
      text_ += "    \"originalUriBaseIds\": {\"" + std::string(kBaseId) +
               "\": {\"uri\": " + JsonString(base) + "}},\n";
    }
    text_ += "    \"results\": [";
  }

  void BeginFile(const FileResult& result) override {
    location_ = ArtifactLocation(result.path);
    output_location_ = result.output_path.empty() ? "" : ArtifactLocation(result.output_path);
    output_lines_.Reset(result);
    // The merge's note and conflicts stand at the output's own lines.
    if (!result.output_diagnostics.empty()) {
      const std::string output = ArtifactLocation(result.output_path);
      for (const Diagnostic& d : result.output_diagnostics) {
        AddResult(d, PathToUtf8(d.message), output);
      }
    }
    if (open_items_) AddOpenItems(result);
    if (result.status != FileStatus::kFailed && result.status != FileStatus::kSkipped) return;
    const char* level = result.status == FileStatus::kFailed ? "error" : "warning";
    for (const std::string& error : result.errors) AddNotification(level, error, location_);
  }

  // A diagnostic about a source line has where it lands in the output as a
  // related location, when a work item says.
  void AddDiagnostic(const Diagnostic& d) override {
    // Without an output there is no location to relate to, so the line stays 0 and AddResult
    // leaves out relatedLocations.
    const long output_line = output_location_.empty() ? 0 : output_lines_.Of(d);
    AddResult(d, d.message, location_, output_line);
  }

  void EndFile() override {}

  // The run's execution is successful when no file failed or was not
  // overwritten, and nothing else went wrong. The run's properties tell the
  // work left in the outputs.
  void Finish(const Summary& summary, const std::vector<std::string>& run_errors) override {
    for (const std::string& error : run_errors) AddNotification("error", error, "");
    const bool successful = summary.failed == 0 && summary.skipped == 0 && run_errors.empty();
    text_ += first_ ? "],\n" : "\n    ],\n";
    text_ += "    \"properties\": {\"workLeft\": " + std::to_string(summary.work_left) +
             ", \"outputsCounted\": " + std::to_string(summary.outputs_counted) +
             ", \"outputsFinished\": " + std::to_string(summary.finished) +
             ", \"merged\": " + std::to_string(summary.merged) +
             ", \"conflicts\": " + std::to_string(summary.conflicts) + "},\n";
    text_ += "    \"invocations\": [{\"executionSuccessful\": ";
    text_ += successful ? "true" : "false";
    text_ += ", \"toolExecutionNotifications\": [";
    text_ += notifications_.empty() ? "]" : notifications_ + "\n      ]";
    text_ += "}]\n";
    text_ += "  }]\n}\n";
    WriteOn(true);
  }

 private:
  // Used both as the key in originalUriBaseIds and as each uriBaseId; the two must agree for a
  // viewer to resolve paths.
  static constexpr std::string_view kBaseId = "SRCROOT";

  // location is the ready JSON of an artifactLocation, inserted as it stands without escaping. A
  // related location takes output_location_, so output_line may be above 0 only when that is set.
  void AddResult(const Diagnostic& d, const std::string& message, const std::string& location,
                 long output_line = 0) {
    text_ += first_ ? "\n" : ",\n";
    first_ = false;
    text_ +=
        "      {\"ruleId\": " + JsonString(RuleId(d.rule)) +
        ", \"ruleIndex\": " + std::to_string(RuleIndex(d.rule)) +
        ", \"level\": " + JsonString(SeverityName(d.severity)) +
        ", \"message\": {\"text\": " + JsonString(message) + "}" +
        ", \"locations\": [{\"physicalLocation\": {\"artifactLocation\": " + location +
        ", \"region\": {\"startLine\": " + std::to_string(d.line) +
        ", \"startColumn\": " + std::to_string(d.column) + "}}}]";
    if (output_line > 0) {
      text_ +=
          ", \"relatedLocations\": [{\"id\": 1, \"message\": {\"text\": \"output line\"}"
          ", \"physicalLocation\": {\"artifactLocation\": " +
          output_location_ + ", \"region\": {\"startLine\": " + std::to_string(output_line) +
          "}}}]";
    }
    text_ += ", \"partialFingerprints\": {\"prg2zarvo/v1\": " + JsonString(HashHex(d.fingerprint)) +
             "}}";
    WriteOn();
  }

  // Each open item at its line of the output, the source line it comes from
  // a related location; its fingerprint follows it from run to run.
  void AddOpenItems(const FileResult& result) {
    const std::string output = ArtifactLocation(result.output_path);
    // Walks work_items once, moving only forward, so both lists must be in the same order. With
    // items A, B, C of which B and C are open, next stops at 1, then at 2. A fingerprint that is
    // not found runs next to the end and leaves the source line at 0.
    std::size_t next = 0;
    for (const Diagnostic& d : OpenItemDiagnostics(result)) {
      while (next < result.work_items.size() &&
             result.work_items[next].fingerprint != d.fingerprint) {
        ++next;
      }
      const long source_line =
          next < result.work_items.size() ? result.work_items[next].source_line : 0;
      text_ += first_ ? "\n" : ",\n";
      first_ = false;
      text_ += "      {\"ruleId\": " + JsonString(RuleId(d.rule)) +
               ", \"ruleIndex\": " + std::to_string(RuleIndex(d.rule)) +
               ", \"level\": " + JsonString(SeverityName(d.severity)) +
               ", \"message\": {\"text\": " + JsonString(d.message) + "}" +
               ", \"locations\": [{\"physicalLocation\": {\"artifactLocation\": " + output +
               ", \"region\": {\"startLine\": " + std::to_string(d.line) +
               ", \"startColumn\": 1}}}]";
      if (source_line > 0) {
        text_ +=
            ", \"relatedLocations\": [{\"id\": 1, \"message\": {\"text\": \"source line\"}"
            ", \"physicalLocation\": {\"artifactLocation\": " +
            location_ + ", \"region\": {\"startLine\": " + std::to_string(source_line) + "}}}]";
      }
      // The key differs from the one in AddResult, so a work item's fingerprint is not matched
      // against a diagnostic's.
      text_ += ", \"partialFingerprints\": {\"prg2zarvo/workItem/v1\": " +
               JsonString(HashHex(d.fingerprint)) + "}}";
      WriteOn();
    }
  }

  // The artifactLocation of `path`: a relative path is relative to SRCROOT.
  std::string ArtifactLocation(const std::string& path) const {
    const std::string uri = PathToUri(path);
    std::string location = "{\"uri\": " + JsonString(uri);
    // rfind from position 0 tests only the start. Absolute paths already carry their scheme and
    // need no base; a relative path cannot start this way, because PathToUri encodes its colon.
    if (base_known_ && uri.rfind("file:", 0) != 0) {
      location += ", \"uriBaseId\": \"" + std::string(kBaseId) + "\"";
    }
    return location + "}";
  }

  // A toolExecutionNotification for the error line `error`, at the file of
  // `location` (an artifactLocation) unless it is empty.
  void AddNotification(const char* level, const std::string& error, const std::string& location) {
    // Held apart from text_, where the results array is still open while files are reported.
    notifications_ += notifications_.empty() ? "\n" : ",\n";
    notifications_ += std::string("        {\"level\": \"") + level +
                      "\", \"message\": {\"text\": " +
                      JsonString(PathToUtf8(std::string(WithoutProgramName(error)))) + "}";
    if (!location.empty()) {
      notifications_ +=
          ", \"locations\": [{\"physicalLocation\": {\"artifactLocation\": " + location + "}}]";
    }
    notifications_ += "}";
  }

  const bool base_known_;
  const bool open_items_;
  // Covers the whole run, not one file: set until the first result is written, whether by
  // AddResult or AddOpenItems.
  bool first_ = true;
  std::string location_;
  std::string output_location_;  // of the current file's output; empty without one
  DiagnosticOutputLines output_lines_;
  // Few: one for each file that failed or was left, and each run error.
  std::string notifications_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonReportWriter(ByteSink& out, bool dry_run) {
  return std::make_unique<JsonReportWriter>(out, dry_run);
}

// links is read only while the constructor runs and may go away afterwards; out is kept by
// reference and must outlive the writer.
std::unique_ptr<ReportWriter> MakeSarifReportWriter(ByteSink& out, const SarifLinks& links) {
  return std::make_unique<SarifReportWriter>(out, links);
}

}  // namespace prg2zarvo
