#include "batch/state/orphans.h"

#include <map>
#include <set>

#include "platform/file.h"
#include "platform/paths.h"
#include "state/manifest.h"

namespace prg2zarvo {

namespace {

// What the run's files say of one output directory.
struct OutputDirectory {
  const SourceFile* first = nullptr;  // a file converted into it
  std::set<std::string> outputs;      // the names the run's files give it
  // The directories their sources are in, as placed and as shown.
  std::map<RootedPath, std::string> source_directories;
};

bool Exists(Disk& disk, const RootedPath& path) {
  FileInfo info;
  const SystemError error = disk.DescribePath(path, &info);
  // Only a path known to be missing is gone: one that cannot be looked at
  // may still be there.
  return !error ||
         (error.kind() != ErrorKind::kNotFound && error.kind() != ErrorKind::kPathNotFound);
}

}  // namespace

std::optional<std::string> SourceNameOf(const std::string& output_name) {
  if (output_name.size() < 5) return std::nullopt;
  std::string name = output_name;
  const std::size_t at = name.size() - 4;
  static const char kOutput[] = ".pgm";
  static const char kSource[] = ".prg";
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = name[at + i];
    if ((c | 0x20) != kOutput[i] && c != kOutput[i]) return std::nullopt;
    const bool upper = c >= 'A' && c <= 'Z';
    name[at + i] = upper ? static_cast<char>(kSource[i] - 'a' + 'A') : kSource[i];
  }
  return name;
}

std::vector<SourceFile> FindOrphans(SourceFileRange files, const OutputStates& states,
                                    SourceFileRange empty) {
  std::map<std::string, OutputDirectory> directories;
  for (const SourceFile& file : files) {
    if (!file.error.empty() || file.standard_input || file.orphaned) continue;
    // A skipped file still names its output, and where its source is; a
    // file skipped before discovery named one (a link not followed) too.
    if (file.output_name.empty()) continue;
    OutputDirectory& directory = directories[file.output_directory];
    if (directory.first == nullptr) directory.first = &file;
    directory.outputs.insert(file.output_name);
    directory.source_directories.emplace(file.source_place.Parent(), DirectoryOf(file.path));
  }
  for (const SourceFile& entry : empty) {
    OutputDirectory& directory = directories[entry.output_directory];
    if (directory.first != nullptr) continue;
    directory.first = &entry;
    directory.source_directories.emplace(entry.source_place, entry.path);
  }
  std::vector<SourceFile> orphans;
  for (const auto& [shown, directory] : directories) {
    const Manifest* manifest = states.Find(shown);
    if (manifest == nullptr) continue;
    for (const std::string& name : manifest->Names()) {
      if (directory.outputs.count(name) > 0) continue;
      const std::optional<std::string> source = SourceNameOf(name);
      if (!source) continue;
      const SourceFile& first = *directory.first;
      if (!Exists(states.disk(), first.output_place.Below(name))) continue;
      bool gone = true;
      for (const auto& [place, shown_directory] : directory.source_directories) {
        if (Exists(states.disk(), place.Below(*source))) gone = false;
      }
      if (!gone) continue;
      SourceFile orphan;
      orphan.orphaned = true;
      orphan.path = JoinPath(directory.source_directories.begin()->second, *source);
      orphan.operand = first.operand;
      orphan.settings = first.settings;
      orphan.output_directory = first.output_directory;
      orphan.output_place = first.output_place;
      orphan.output_name = name;
      orphan.output_path = JoinPath(first.output_directory, name);
      orphans.push_back(std::move(orphan));
    }
  }
  return orphans;
}

}  // namespace prg2zarvo
