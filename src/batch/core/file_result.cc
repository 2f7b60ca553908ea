/*
 * Turns a FileStatus into its two wordings through one table, and cuts the marked conflict regions
 * out of an output's text. The table is indexed by the enum's value, so its order is checked at
 * compile time. ConflictRegionsOf makes one pass over the lines, remembering whether it is inside
 * a region and how many of that region's lines it has seen.
 */
#include "batch/core/file_result.h"

#include <iterator>

namespace prg2zarvo {

namespace {

// Each status's names, in the order of the enum.
struct StatusNames {
  FileStatus status;
  std::string_view name;  // in the reports and the summary
  std::string_view text;  // on the review site
};

constexpr StatusNames kStatusNames[] = {
    {FileStatus::kConverted, "converted", "converted"},
    {FileStatus::kUnchanged, "unchanged", "unchanged"},
    {FileStatus::kEdited, "edited", "edited by hand, kept"},
    {FileStatus::kMerged, "merged", "edits merged"},
    {FileStatus::kConflict, "conflict", "merge conflict"},
    {FileStatus::kSkipped, "skipped", "not overwritten"},
    {FileStatus::kOrphaned, "orphaned", "orphaned: its source is gone"},
    {FileStatus::kFailed, "failed", "failed"},
};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kStatusNames); ++i) {
    if (static_cast<std::size_t>(kStatusNames[i].status) != i) return false;
  }
  // Ties the table's length to kFailed, which therefore has to stay the last status.
  return static_cast<std::size_t>(FileStatus::kFailed) + 1 == std::size(kStatusNames);
}
static_assert(InEnumOrder(), "kStatusNames holds every FileStatus once, in order");

const StatusNames& NamesOf(FileStatus status) {
  // A value outside the table is named as failed instead of being read past the end.
  const auto index = static_cast<std::size_t>(status);
  return kStatusNames[index < std::size(kStatusNames)
                          ? index
                          : static_cast<std::size_t>(FileStatus::kFailed)];
}

}  // namespace

std::string_view StatusName(FileStatus status) { return NamesOf(status).name; }

std::string_view StatusText(FileStatus status) { return NamesOf(status).text; }

std::vector<ConflictRegion> ConflictRegionsOf(std::string_view text) {
  constexpr std::string_view kStart = "<<<<<<< ";
  constexpr std::string_view kEnd = ">>>>>>> ";
  std::vector<ConflictRegion> regions;
  bool within = false;
  std::size_t lines = 0;
  long number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Inside an open region a further start mark is an ordinary line.
    if (!within && line.substr(0, kStart.size()) == kStart) {
      within = true;
      lines = 0;
      regions.push_back({number, std::string(), false});
    }
    if (!within) continue;
    // A region of 203 lines keeps its first 200 and sets `cut` at the 201st; the end mark is still
    // looked for, so that a later region gets an entry of its own.
    if (lines++ < kShownConflictLines) {
      regions.back().text.append(line).append("\n");
    } else {
      regions.back().cut = true;
    }
    if (line.substr(0, kEnd.size()) == kEnd) within = false;
  }
  return regions;
}

}  // namespace prg2zarvo
