/*
 * Turns the operands of a run into a list of sources sorted by path, each with the output it will
 * be written to or the reason it cannot be converted. Operands may be files, directories to walk,
 * lists of paths or standard input. A failure becomes an entry of its own and does not stop the
 * search. Clashes between outputs can be judged only when all operands are in, so Finish comes
 * last.
 */
#include "batch/discovery.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "batch/safe_file.h"

namespace prg2zarvo {

namespace {

// Empty components are dropped, so "a//b/" gives "a" and "b", and a leading slash leaves no trace:
// callers that care must look at the path itself.
std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

// Gathers files and errors in one list. It keeps a reference to the options, which must outlive
// it, and Finish moves the results out, so it serves one search.
class Finder {
 public:
  explicit Finder(const Options& options) : options_(options) {}

  void AddOperand(const std::string& operand) {
    if (operand == "-") {
      SourceFile file;
      file.path = kStandardInputName;
      file.standard_input = true;
      files_.push_back(std::move(file));
      return;
    }
    // A lone "@" is taken as a path. "@-" reads the list from standard input.
    if (operand.size() > 1 && operand[0] == '@') {
      AddList(operand.substr(1));
      return;
    }
    AddListedPath(operand);
  }

  Discovery Finish() {
    std::sort(files_.begin(), files_.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    // The same file may be reached twice, say through its directory and by name. Such repeats must
    // go before the check below, or a file would clash with itself.
    files_.erase(std::unique(files_.begin(), files_.end(),
                             [](const SourceFile& a, const SourceFile& b) {
                               return a.path == b.path && a.error == b.error;
                             }),
                 files_.end());
    // Two sources must not share an output; the first in order keeps it.
    std::map<std::string, std::string> owners;
    // With an output directory, "../x/a.prg" and "x/a.prg" both mirror to "x/a.prg"; the first
    // sorts lower and keeps the output, the second becomes an error.
    for (SourceFile& file : files_) {
      if (!file.error.empty() || file.standard_input) continue;
      const auto [it, inserted] = owners.emplace(file.output_path, file.path);
      if (!inserted)
        file.error = "its output " + file.output_path + " is also the output of " + it->second;
    }
    Discovery discovery;
    discovery.files = std::move(files_);
    discovery.source_ids = std::move(ids_);
    return discovery;
  }

 private:
  void AddError(const std::string& path, std::string reason) {
    SourceFile file;
    file.path = path;
    file.error = std::move(reason);
    files_.push_back(std::move(file));
  }

  void AddFile(const std::string& path, const struct stat& info) {
    SourceFile file;
    file.path = path;
    file.output_name = OutputFileName(NameOf(path));
    if (options_.output_dir.empty()) {
      file.output_directory = DirectoryOf(path);
    } else {
      const std::string below = DirectoryOf(MirrorPath(path));
      file.output_directory =
          below.empty() ? options_.output_dir : JoinPath(options_.output_dir, below);
    }
    file.output_path = JoinPath(file.output_directory, file.output_name);
    // Callers pass the result of a stat that followed links, so a linked source is recorded under
    // the identity of its target.
    ids_.emplace(info.st_dev, info.st_ino);
    files_.push_back(std::move(file));
  }

  void AddList(const std::string& list_path) {
    std::string text;
    const int status =
        list_path == "-" ? ReadStandardInput(&text) : ReadSmallFile(list_path, &text);
    if (status != 0) {
      AddError(list_path == "-" ? std::string(kStandardInputName) : CleanPath(list_path),
               ErrorText(status));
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
    struct stat info;
    // stat follows links, so a link to a directory is walked when it is named outright, unlike one
    // met inside Walk.
    if (stat(path.c_str(), &info) != 0) {
      AddError(path, ErrorText(errno));
    } else if (S_ISDIR(info.st_mode)) {
      Walk(path);
    } else if (!IsProgramFileName(NameOf(path))) {
      AddError(path, "not a program file (the name does not end in .prg)");
    } else {
      AddFile(path, info);
    }
  }

  static int ReadStandardInput(std::string* text) {
    text->clear();
    FdSource source(0);
    char buffer[1 << 14];
    for (;;) {
      const long n = source.Read(buffer, sizeof buffer);
      if (n == 0) return 0;
      if (n < 0) return errno;
      text->append(buffer, static_cast<std::size_t>(n));
    }
  }

  void Walk(const std::string& directory) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
      AddError(directory, ErrorText(errno));
      return;
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared first and saved before closedir can change it.
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int read_error = errno;
    closedir(dir);
    if (read_error != 0) AddError(directory, ErrorText(read_error));
    // The names were all read and the directory closed first, so recursion holds no directory open
    // per level. After a read error the names already read are still handled.
    for (const std::string& name : names) {
      // Leaving out "./" gives the same path CleanPath makes of "./a.prg", so Finish can see the
      // two as one file.
      const std::string path = directory == "." ? name : JoinPath(directory, name);
      const bool program = IsProgramFileName(name);
      struct stat info;
      if (lstat(path.c_str(), &info) != 0) {
        // Only names that look like programs are worth an error; other unreadable entries are
        // passed over silently.
        if (program) AddError(path, ErrorText(errno));
        continue;
      }
      if (S_ISLNK(info.st_mode)) {
        // A link to a directory is not followed: it could lead back up the tree.
        if (stat(path.c_str(), &info) != 0) {
          if (program) AddError(path, ErrorText(errno));
          continue;
        }
        if (S_ISDIR(info.st_mode)) continue;
      }
      if (S_ISDIR(info.st_mode)) {
        // A directory named like a program is reported, yet the sources below it are still found.
        if (program) AddError(path, ErrorText(EISDIR));
        Walk(path);
      } else if (!program) {
        continue;
      } else if (S_ISREG(info.st_mode)) {
        AddFile(path, info);
      } else {
        AddError(path, "not a regular file");
      }
    }
  }

  const Options& options_;
  std::vector<SourceFile> files_;
  std::set<std::pair<dev_t, ino_t>> ids_;
};

}  // namespace

bool IsProgramFileName(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string_view extension = std::string_view(name).substr(name.size() - 4);
  // Setting bit 0x20 lowers an ASCII capital, so ".PRG" and ".Prg" match too.
  return extension[0] == '.' && (extension[1] | 0x20) == 'p' && (extension[2] | 0x20) == 'r' &&
         (extension[3] | 0x20) == 'g';
}

std::string OutputFileName(const std::string& name) {
  std::string output = name;
  // The name must have passed IsProgramFileName: with fewer than three characters this subtraction
  // would wrap around.
  const std::size_t at = output.size() - 3;
  static const char kLetters[] = "pgm";
  for (std::size_t i = 0; i < 3; ++i) {
    // Each new letter takes the case of the one it replaces: "Main.PrG" becomes "Main.PgM".
    const bool upper = output[at + i] >= 'A' && output[at + i] <= 'Z';
    output[at + i] = upper ? static_cast<char>(kLetters[i] - 'a' + 'A') : kLetters[i];
  }
  return output;
}

// Makes spellings of one path equal as text: "//a/./b/" becomes "/a/b" and "./" becomes ".". A
// ".." stays, since dropping it with the component ahead could name another file where that
// component is a link.
std::string CleanPath(const std::string& path) {
  if (path.empty()) return path;
  std::string cleaned = path[0] == '/' ? "/" : "";
  for (const std::string& component : SplitComponents(path)) {
    if (component == ".") continue;
    if (!cleaned.empty() && cleaned.back() != '/') cleaned += '/';
    cleaned += component;
  }
  return cleaned.empty() ? "." : cleaned;
}

// Gives a relative path that cannot climb out of the directory it is joined to: "/a/../b/c.prg"
// becomes "b/c.prg", and a ".." with nothing left to remove is ignored.
std::string MirrorPath(const std::string& path) {
  std::vector<std::string> kept;
  for (const std::string& component : SplitComponents(path)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(component);
  }
  std::string mirrored;
  for (const std::string& component : kept) {
    if (!mirrored.empty()) mirrored += '/';
    mirrored += component;
  }
  return mirrored;
}

// Without operands the result is empty; no directory is searched by default here.
Discovery DiscoverSources(const Options& options) {
  Finder finder(options);
  for (const std::string& operand : options.paths) finder.AddOperand(operand);
  return finder.Finish();
}

}  // namespace prg2zarvo
