/*
 * Finds the work items in an earlier JSON report and keeps those open items of a run that it does
 * not list as open. ReadBaseline loads the file and ParseBaseline fills the map by searching for
 * fixed key text, with no real JSON parser, so both depend on the exact spelling the JSON writer
 * in report.cc emits. BaselineGate::Add then looks items up under the same path and id, and
 * Failures prints what Add has gathered.
 */
#include "batch/report/baseline.h"

#include "batch/core/code_page.h"
#include "batch/core/name_quoting.h"
#include "batch/core/summary.h"
#include "batch/report/report.h"
#include "batch/report/work_listing.h"
#include "platform/file.h"
#include "platform/system_error.h"
#include "state/content_hash.h"

namespace prg2zarvo {

namespace {

// A baseline is a report: large trees make large ones, but not without end.
constexpr std::size_t kMostBaselineBytes = std::size_t{1} << 30;

constexpr std::string_view kFilesKey = "\"files\": [";
constexpr std::string_view kPathKey = "{\"path\": ";
constexpr std::string_view kIdKey = "{\"id\": \"";
constexpr std::string_view kStateKey = "\"state\": \"";

// The JSON string literal at the start of `text`, quotes included; empty
// when there is none. In a report every quote inside a string is escaped,
// so the keys sought never stand inside one.
std::string_view StringLiteral(std::string_view text) {
  if (text.empty() || text[0] != '"') return {};
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character too: in "a\"b" the inner quote is passed and all six
      // bytes are returned.
      ++i;
    } else if (text[i] == '"') {
      return text.substr(0, i + 1);
    }
  }
  return {};
}

bool IsId(std::string_view text) {
  // An id cut short by the end of the slice fails here.
  if (text.size() != 16) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

// Items stored before a malformed entry stay in the map when this returns false.
bool ParseBaseline(std::string_view text, BaselineItems* items) {
  const std::size_t files = text.find(kFilesKey);
  if (text.substr(0, 1) != "{" || files == std::string_view::npos) return false;
  text.remove_prefix(files + kFilesKey.size());
  std::size_t at = text.find(kPathKey);
  while (at != std::string_view::npos) {
    const std::string_view path = StringLiteral(text.substr(at + kPathKey.size()));
    if (path.empty()) return false;
    // The slice ends where the next path starts, so no item is credited to the wrong file. The
    // summary's manual_work entries start with the same key but carry no ids, so they add nothing.
    const std::size_t next = text.find(kPathKey, at + kPathKey.size());
    const std::string_view file =
        text.substr(at, next == std::string_view::npos ? text.size() - at : next - at);
    for (std::size_t item = file.find(kIdKey); item != std::string_view::npos;
         item = file.find(kIdKey, item + 1)) {
      const std::string_view id = file.substr(item + kIdKey.size(), 16);
      const std::size_t state = file.find(kStateKey, item);
      if (!IsId(id) || state == std::string_view::npos) return false;
      // Comparing the closing quote as well makes only the exact word count; another state is
      // stored as done.
      const bool open = file.substr(state + kStateKey.size(), 5) == "open\"";
      (*items)[{std::string(path), std::string(id)}] = open;
    }
    at = next;
  }
  return true;
}

std::string ReadBaseline(const std::string& path, BaselineItems* items) {
  std::string text;
  const SystemError error = ReadSmallFile(path, kMostBaselineBytes, &text);
  if (error) return "prg2zarvo: " + PrintableName(path) + ": " + ErrorText(error);
  if (!ParseBaseline(text, items)) {
    return "prg2zarvo: " + PrintableName(path) +
           ": not a JSON report of prg2zarvo (--baseline takes the one --report=FILE.json "
           "wrote)";
  }
  return {};
}

void BaselineGate::Add(const FileResult& result) {
  // Must be built just as JsonPathMembers writes the path, quotes and escapes included, or the
  // lookup would miss and items open before would count as new.
  const std::string path = JsonString(PathToUtf8(result.path));
  for (const Diagnostic& item : OpenItemDiagnostics(result)) {
    const auto known = items_.find({path, HashHex(item.fingerprint)});
    if (known != items_.end() && known->second) continue;
    Found found;
    found.where = PrintableName(result.output_path) + ":" + std::to_string(item.line);
    found.rule = item.rule;
    found.severity = item.severity;
    found.reopened = known != items_.end();
    found_.push_back(std::move(found));
  }
}

std::string BaselineGate::Failures(std::optional<MinimumSeverity> least,
                                   const std::string& baseline) const {
  std::string text;
  long count = 0;
  for (const Found& found : found_) {
    // Compares the numbers behind two enums, so both must rank severities in the same order.
    if (least && static_cast<int>(found.severity) < static_cast<int>(*least)) continue;
    ++count;
    text += "prg2zarvo: " + found.where + ": " + (found.reopened ? "reopened" : "new") + " " +
            std::string(SeverityName(found.severity)) + " [" + std::string(RuleId(found.rule)) +
            "]\n";
  }
  if (count == 0) return {};
  text += "prg2zarvo: " + GroupedNumber(count) +
          (count == 1 ? " open item is" : " open items are") +
          " new or reopened since the baseline " + PrintableName(baseline) + " (--baseline)\n";
  return text;
}

}  // namespace prg2zarvo
