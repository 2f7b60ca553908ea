/*
 * Marks a source as skipped when the manifest of a different directory below the output root
 * already records an output of its name. For each file still to be converted,
 * SkipOutputsRecordedElsewhere makes the source's directory absolute, TailsOf lists the places to
 * search, and Manifests tells whether one of them records the name and still has the output. One
 * Manifests object serves the whole call, so files with directories in common share what was
 * loaded.
 */
#include "batch/config/recorded_elsewhere.h"

#include <map>
#include <optional>

#include "batch/config/project_root.h"
#include "batch/core/name_quoting.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "state/manifest.h"

namespace prg2zarvo {

namespace {

// The manifests read, by the directory below the output root.
class Manifests {
 public:
  explicit Manifests(const std::string& root) : root_(root) {}

  // Whether the manifest of DIRECTORY records an output NAME.
  bool Records(const std::string& directory, const std::string& name) {
    // Each manifest is loaded on the first question about its directory and kept, so later changes
    // on disk are not seen.
    auto it = read_.find(directory);
    if (it == read_.end()) {
      it = read_.emplace(directory, LoadManifest({root_, directory}).manifest).first;
    }
    return it->second.Find(name).has_value();
  }

  // Whether it does, and the output is there.
  bool Holds(const std::string& directory, const std::string& name) {
    FileInfo info;
    return Records(directory, name) &&
           !PathInfoBelow({root_, JoinPath(directory, name)}, Links::kNotFollowed, &info);
  }

 private:
  // Only a reference: the string given to the constructor must outlive this object.
  const std::string& root_;
  std::map<std::string, Manifest> read_;
};

// The tails of DIRECTORY (absolute, without "." or ".."), shortest first,
// "" among them.
std::vector<std::string> TailsOf(const std::string& directory) {
  // "/app/shop" gives "", "shop", "app/shop": the loop cuts components off the end and puts each
  // before the tail so far.
  std::vector<std::string> tails = {""};
  std::string tail;
  std::size_t end = directory.size();
  while (end > 1) {
    const std::size_t slash = directory.rfind('/', end - 1);
    if (slash == std::string::npos) break;
    const std::string component = directory.substr(slash + 1, end - slash - 1);
    // A doubled or trailing slash yields an empty component, which adds no tail.
    if (!component.empty()) {
      tail = tail.empty() ? component : JoinPath(component, tail);
      tails.push_back(tail);
    }
    end = slash;
  }
  return tails;
}

}  // namespace

void SkipOutputsRecordedElsewhere(std::vector<SourceFile>& files, const RunSettings& run) {
  if (run.output_dir.empty() || run.current_directory.empty()) return;
  Manifests manifests(run.output_dir);
  for (SourceFile& file : files) {
    if (!file.error.empty() || !file.skipped.empty() || file.standard_input) continue;
    const std::string& own = file.output_place.relative;
    // A record in the file's own place means this run names it as before, so it is converted as
    // usual.
    if (manifests.Records(own, file.output_name)) continue;
    const std::string directory = AbsolutePath(run.current_directory, DirectoryOf(file.path));
    for (const std::string& tail : TailsOf(directory)) {
      if (tail == own || !manifests.Holds(tail, file.output_name)) continue;
      file.skipped =
          "not converted: its output is recorded as " +
          PrintableName(RootedPath{run.output_dir, JoinPath(tail, file.output_name)}.Whole()) +
          ", where a run that named it in another way put it (name it as that run "
          "did, or remove that output to convert it here)";
      break;
    }
  }
}

}  // namespace prg2zarvo
