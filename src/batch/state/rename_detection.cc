#include "batch/state/rename_detection.h"

#include <string_view>
#include <unordered_map>

#include "platform/file.h"
#include "state/content_hash.h"
#include "state/manifest.h"

namespace prg2zarvo {

namespace {

// The most of an orphan's output or base read to compare and merge.
constexpr std::size_t kOrphanTextLimit = std::size_t{64} << 20;

// Calls `each` with every line of `text`, its line end included; a last
// line without one is a line too.
template <typename Each>
long ForEachLine(std::string_view text, Each each) {
  long lines = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    each(text.substr(0, length));
    text.remove_prefix(length);
    ++lines;
  }
  return lines;
}

}  // namespace

double LineSimilarity(std::string_view a, std::string_view b) {
  std::unordered_map<std::string_view, long> lines_of_a;
  const long count_a = ForEachLine(a, [&](std::string_view line) { ++lines_of_a[line]; });
  long shared = 0;
  const long count_b = ForEachLine(b, [&](std::string_view line) {
    const auto it = lines_of_a.find(line);
    if (it != lines_of_a.end() && it->second > 0) {
      --it->second;
      ++shared;
    }
  });
  if (count_a + count_b == 0) return 0;
  return 2.0 * static_cast<double>(shared) / static_cast<double>(count_a + count_b);
}

std::optional<RenamedFrom> FindRenamedFrom(std::string_view converted,
                                           const std::vector<SourceFile>& orphans,
                                           const OutputStates& states) {
  std::optional<RenamedFrom> best;
  double best_similarity = 0;
  for (const SourceFile& orphan : orphans) {
    const Manifest* manifest = states.Find(orphan.output_directory);
    const std::optional<std::uint64_t> recorded =
        manifest == nullptr ? std::nullopt : manifest->Find(orphan.output_name);
    if (!recorded) continue;
    RenamedFrom from;
    from.orphan = &orphan;
    // Outputs are read as state is: a link, a FIFO or a device in the
    // place of one is not read.
    if (states.disk().ReadStateFile(orphan.output_place.Below(orphan.output_name), kOrphanTextLimit,
                                    &from.edited) ||
        HashBytes(from.edited) == *recorded) {
      continue;
    }
    const RootedPath base =
        StatePath(orphan.output_place, kBasesFolderName).Below(orphan.output_name);
    if (states.disk().ReadStateFile(base, kOrphanTextLimit, &from.base)) continue;
    const double similarity = LineSimilarity(from.base, converted);
    if (similarity < kRenameSimilarity || similarity <= best_similarity) continue;
    best_similarity = similarity;
    best = std::move(from);
  }
  return best;
}

}  // namespace prg2zarvo
