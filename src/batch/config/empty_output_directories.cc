#include "batch/config/empty_output_directories.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "batch/config/project_root.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "state/manifest.h"

namespace prg2zarvo {

namespace {

bool Present(const RootedPath& path) {
  FileInfo info;
  const SystemError error = PathInfoBelow(path, Links::kNotFollowed, &info);
  // State that cannot be looked at is taken as there: reading it then
  // reports why, and keeps the run from writing over it.
  return !error ||
         (error.kind() != ErrorKind::kNotFound && error.kind() != ErrorKind::kPathNotFound);
}

bool HoldsState(const RootedPath& directory) {
  return Present(StatePath(directory, kManifestName)) ||
         Present(directory.Below(std::string(kOlderManifestName)));
}

class Search {
 public:
  Search(std::set<std::string> taken, std::vector<SourceFile>* found)
      : taken_(std::move(taken)), found_(found) {}

  // Searches the output tree at `output` of the directory operand `root`,
  // the `operand`th; `beside` when the outputs are beside the sources.
  void Operand(const std::string& root, RootedPath output, bool beside, std::size_t operand) {
    root_ = root;
    output_ = std::move(output);
    beside_ = beside;
    operand_ = operand;
    File directory;
    // A link below the output directory is not followed, as no output's
    // place follows one.
    if (OpenFileBelow(output_, FileAccess::kDirectory, Links::kNotFollowed, &directory)) return;
    Walk(directory, "");
  }

 private:
  // RELATIVE below the operand's output place: the folder `directory`.
  void Walk(const File& directory, const std::string& relative) {
    Consider(relative);
    std::vector<DirectoryEntry> entries;
    // A listing that fails part way still names what it found.
    ListDirectory(directory, &entries);
    for (const DirectoryEntry& entry : entries) {
      if (entry.error || entry.info.kind != FileKind::kDirectory) continue;
      if (entry.name == kStateFolderName) continue;
      File subdirectory;
      if (OpenSubdirectory(directory, entry.name, &subdirectory)) continue;
      Walk(subdirectory, relative.empty() ? entry.name : JoinPath(relative, entry.name));
    }
  }

  void Consider(const std::string& relative) {
    SourceFile entry;
    // The source folder named as the files found there name their
    // directory.
    const std::string folder = relative.empty() ? (root_ == "." ? "" : root_)
                               : root_ == "."   ? relative
                                                : JoinPath(root_, relative);
    entry.output_place = relative.empty() ? output_ : output_.Below(relative);
    entry.output_directory = beside_ ? folder : entry.output_place.Whole();
    if (taken_.count(entry.output_directory) > 0) return;
    if (!HoldsState(entry.output_place)) return;
    entry.source_place = {root_, relative};
    entry.path = folder;
    entry.operand = operand_;
    found_->push_back(std::move(entry));
  }

  const std::set<std::string> taken_;
  std::vector<SourceFile>* found_;
  std::string root_;
  RootedPath output_;
  bool beside_ = true;
  std::size_t operand_ = 0;
};

}  // namespace

std::vector<SourceFile> FindEmptyOutputDirectories(const Options& options, const RunSettings& run,
                                                   SourceFileRange files) {
  std::set<std::string> taken;
  for (const SourceFile& file : files) {
    // A file that names no output (one that cannot be converted at all)
    // takes no directory.
    if (!file.standard_input && !file.output_name.empty()) taken.insert(file.output_directory);
  }
  std::vector<SourceFile> found;
  Search search(std::move(taken), &found);
  for (std::size_t i = 0; i < options.paths.size(); ++i) {
    const std::string& operand = options.paths[i];
    if (operand == "-" || (operand.size() > 1 && operand[0] == '@')) continue;
    const std::string root = CleanPath(operand);
    FileInfo info;
    if (PathInfo(root, Links::kFollow, &info) || info.kind != FileKind::kDirectory) continue;
    if (run.output_dir.empty()) {
      search.Operand(root, {root, ""}, true, i);
      continue;
    }
    // The place a file directly in the operand's folder would take.
    const std::string inside = JoinPath(root, "x.prg");
    std::string relative_output = MirroredBelow(root, inside);
    if (i < run.project_roots.size() && !run.project_roots[i].empty()) {
      const std::optional<std::string> place =
          PlaceBelowProjectRoot(run.current_directory, run.project_roots[i], inside);
      if (!place) continue;
      relative_output = *place;
    }
    search.Operand(root, {run.output_dir, relative_output}, false, i);
  }
  return found;
}

}  // namespace prg2zarvo
