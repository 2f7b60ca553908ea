#include "batch/config/discovery.h"

#include <algorithm>
#include <map>

#include "batch/config/project_root.h"
#include "batch/core/name_quoting.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/standard_streams.h"
#include "state/manifest.h"

namespace prg2zarvo {

namespace {

// The most a list of paths may hold.
constexpr std::size_t kListLimit = 64 << 20;

class Finder {
 public:
  Finder(const Options& options, const RunSettings& run)
      : options_(options), run_(run), output_dir_(run.output_dir) {}

  void AddOperand(const std::string& operand) {
    ++operand_;
    if (operand == "-") {
      SourceFile file;
      file.path = kStandardInputName;
      file.standard_input = true;
      file.operand = operand_;
      files_.push_back(std::move(file));
      return;
    }
    if (operand.size() > 1 && operand[0] == '@') {
      AddList(operand.substr(1));
      return;
    }
    AddListedPath(operand);
  }

  Discovery Finish() {
    // A file that several operands name keeps the first (and its output).
    std::stable_sort(files_.begin(), files_.end(),
                     [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    files_.erase(std::unique(files_.begin(), files_.end(),
                             [](const SourceFile& a, const SourceFile& b) {
                               return a.path == b.path && a.error == b.error &&
                                      a.skipped == b.skipped;
                             }),
                 files_.end());
    DropSameFileTwice();
    // Two sources must not share an output; the first in order keeps it.
    std::map<std::string, std::string> owners;
    for (SourceFile& file : files_) {
      if (!file.error.empty() || !file.skipped.empty() || file.standard_input) continue;
      const auto [it, inserted] = owners.emplace(file.output_path, file.path);
      if (!inserted)
        file.error = "its output " + PrintableName(file.output_path) + " is also the output of " +
                     PrintableName(it->second);
    }
    Discovery discovery;
    discovery.files = std::move(files_);
    discovery.source_ids = std::move(ids_);
    discovery.empty_operands = std::move(empty_operands_);
    return discovery;
  }

 private:
  // A source that two operands reach (a link to its directory, an absolute
  // and a relative path) is converted once when both would write the same
  // output: the output directory is the same file, or named the same.
  void DropSameFileTwice() {
    struct Output {
      bool known;  // the output directory exists, and is `directory`
      FileId directory;
      const SourceFile* file;
    };
    std::map<FileId, std::vector<Output>> kept;
    std::vector<SourceFile> files;
    files.reserve(files_.size());
    for (SourceFile& file : files_) {
      if (!file.error.empty() || !file.skipped.empty() || file.standard_input) {
        files.push_back(std::move(file));
        continue;
      }
      FileInfo info;
      const bool known = !PathInfoBelow(file.output_place, Links::kNotFollowed, &info) &&
                         info.kind == FileKind::kDirectory;
      std::vector<Output>& outputs = kept[file.source_id];
      const bool again = std::any_of(outputs.begin(), outputs.end(), [&](const Output& output) {
        return output.file->output_name == file.output_name &&
               (output.file->output_path == file.output_path ||
                (known && output.known && output.directory == info.id));
      });
      if (again) continue;
      files.push_back(std::move(file));
      // `files` has room for every file: what it holds never moves.
      outputs.push_back({known, info.id, &files.back()});
    }
    files_ = std::move(files);
  }

  void AddError(const std::string& path, std::string reason) {
    SourceFile file;
    file.path = path;
    file.operand = operand_;
    file.error = std::move(reason);
    files_.push_back(std::move(file));
  }

  void AddSkipped(const std::string& path, std::string reason) {
    SourceFile file;
    file.path = path;
    file.operand = operand_;
    file.skipped = std::move(reason);
    files_.push_back(std::move(file));
  }

  void AddFile(const std::string& path, RootedPath place, Links links, const FileInfo& info) {
    SourceFile file;
    file.path = path;
    file.operand = operand_;
    file.source_place = std::move(place);
    file.source_links = links;
    file.source_id = info.id;
    file.output_name = OutputFileName(NameOf(path));
    if (output_dir_.empty()) {
      file.output_directory = DirectoryOf(path);
      file.output_place = file.source_place.Parent();
    } else {
      std::string relative_output = MirroredBelow(root_, path);
      // The files of a project keep their places below its root, however
      // the operand named them.
      if (operand_ < run_.project_roots.size() && !run_.project_roots[operand_].empty()) {
        const std::string& project = run_.project_roots[operand_];
        const std::optional<std::string> place =
            PlaceBelowProjectRoot(run_.current_directory, project, path);
        if (!place) {
          AddError(path, "not converted: it lies outside its project's root " +
                             PrintableName(project) + " (the folder of its prg2zarvo.toml)" +
                             ", below which the outputs are placed");
          return;
        }
        relative_output = *place;
      }
      file.output_place = {output_dir_, relative_output};
      file.output_directory = file.output_place.Whole();
    }
    file.output_path = JoinPath(file.output_directory, file.output_name);
    ids_.insert(info.id);
    files_.push_back(std::move(file));
  }

  void AddList(const std::string& list_path) {
    std::string text;
    File standard_input = StandardInput();
    const SystemError error = list_path == "-" ? ReadAll(standard_input, kListLimit, &text)
                                               : ReadSmallFile(list_path, kListLimit, &text);
    if (error) {
      AddError(list_path == "-" ? std::string(kStandardInputName) : CleanPath(list_path),
               ErrorText(error));
      return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      // A listed path is always a path: no "-" or "@" meaning inside lists.
      AddListedPath(line);
    }
  }

  void AddListedPath(const std::string& operand) {
    const std::string path = CleanPath(operand);
    FileInfo info;
    const SystemError error = PathInfo(path, Links::kFollow, &info);
    if (error) {
      AddError(path, ErrorText(error));
    } else if (info.kind == FileKind::kDirectory) {
      File directory;
      const SystemError open_error = OpenFile(path, FileAccess::kDirectory, &directory);
      if (open_error) {
        AddError(path, ErrorText(open_error));
        return;
      }
      root_ = path;
      const std::size_t before = files_.size();
      Walk(directory, path, "");
      root_.clear();
      if (files_.size() == before) empty_operands_.push_back(path);
    } else if (!IsProgramFileName(NameOf(path))) {
      AddError(path, "not a program file (the name does not end in .prg)");
    } else {
      AddFile(path, SplitAtName(path), Links::kFollow, info);
    }
  }

  // Searches `directory`, which is RELATIVE below ROOT (the operand), and
  // the directories below it. Each level holds its directory open while
  // the levels below it are searched.
  void Walk(const File& directory, const std::string& root, const std::string& relative) {
    const auto shown = [&root](const std::string& below_root) {
      return root == "." ? below_root : JoinPath(root, below_root);
    };
    std::vector<DirectoryEntry> entries;
    const SystemError list_error = ListDirectory(directory, &entries);
    if (list_error) AddError(relative.empty() ? root : shown(relative), ErrorText(list_error));
    for (const DirectoryEntry& entry : entries) {
      // The state folder holds what prg2zarvo wrote (bases named as the
      // outputs are) and whatever someone put there: never a source.
      if (entry.name == kStateFolderName) continue;
      const std::string entry_path = relative.empty() ? entry.name : JoinPath(relative, entry.name);
      const std::string path = shown(entry_path);
      const bool program = IsProgramFileName(entry.name);
      if (entry.error) {
        if (program) AddError(path, ErrorText(entry.error));
        continue;
      }
      FileInfo info = entry.info;
      Links links = Links::kNotFollowed;
      if (info.kind == FileKind::kSymbolicLink) {
        if (!program) continue;
        // Whoever can write the tree can point a link anywhere: what it
        // names is converted, and its output written, only when asked.
        if (!options_.follow_symlinks) {
          AddSkipped(path,
                     "not converted: it is a symbolic link (--follow-symlinks converts what it "
                     "points to)");
          continue;
        }
        const SystemError error = PathInfoBelow({root, entry_path}, Links::kFollow, &info);
        if (error) {
          AddError(path, ErrorText(error));
          continue;
        }
        // A link to a directory is never followed: it could lead back up the tree.
        if (info.kind == FileKind::kDirectory) continue;
        links = Links::kFollow;
      }
      if (info.kind == FileKind::kDirectory) {
        if (program) AddError(path, ErrorText(SystemError(ErrorKind::kIsDirectory)));
        File subdirectory;
        const SystemError error = OpenSubdirectory(directory, entry.name, &subdirectory);
        if (error) {
          AddError(path, ErrorText(error));
        } else {
          Walk(subdirectory, root, entry_path);
        }
      } else if (!program) {
        continue;
      } else if (info.kind == FileKind::kRegular) {
        AddFile(path, {root, entry_path}, links, info);
      } else {
        AddError(path, "not a regular file");
      }
    }
  }

  const Options& options_;
  const RunSettings& run_;
  const std::string& output_dir_;
  std::size_t operand_ = static_cast<std::size_t>(-1);  // the one being added
  // The directory operand being searched; empty while a file operand is added.
  std::string root_;
  std::vector<SourceFile> files_;
  std::set<FileId> ids_;
  std::vector<std::string> empty_operands_;
};

}  // namespace

bool IsProgramFileName(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string_view extension = std::string_view(name).substr(name.size() - 4);
  return extension[0] == '.' && (extension[1] | 0x20) == 'p' && (extension[2] | 0x20) == 'r' &&
         (extension[3] | 0x20) == 'g';
}

std::string OutputFileName(const std::string& name) {
  std::string output = name;
  const std::size_t at = output.size() - 3;
  static const char kLetters[] = "pgm";
  for (std::size_t i = 0; i < 3; ++i) {
    const bool upper = output[at + i] >= 'A' && output[at + i] <= 'Z';
    output[at + i] = upper ? static_cast<char>(kLetters[i] - 'a' + 'A') : kLetters[i];
  }
  return output;
}

std::string MirroredBelow(const std::string& root, const std::string& path) {
  if (root.empty()) return "";
  // "." and ".." and "/" name no directory of their own: their contents go
  // straight into the output directory, as cp -r puts them.
  const std::string name = NameOf(root);
  std::string mirrored = name == "." || name == ".." || name.empty() ? "" : name;
  std::string inside = path;
  if (root != ".") inside.erase(0, root.back() == '/' ? root.size() : root.size() + 1);
  const std::string directory = DirectoryOf(inside);
  if (!directory.empty()) mirrored = JoinPath(mirrored, directory);
  return mirrored;
}

Discovery DiscoverSources(const Options& options, const RunSettings& run) {
  Finder finder(options, run);
  for (const std::string& operand : options.paths) finder.AddOperand(operand);
  return finder.Finish();
}

}  // namespace prg2zarvo
