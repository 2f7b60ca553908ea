// What directories do alike on every platform, over the platform's own
// file functions, and names looked up as DOS looked them up, over the
// platform's directory listing.
#include "platform/directory.h"

#include <cstddef>

#include "platform/file.h"

namespace prg2zarvo {

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

SystemError OpenSubdirectory(const File& directory, const std::string& name, File* subdirectory) {
  return OpenFileIn(directory, name, FileAccess::kDirectory, Links::kNotFollowed, subdirectory);
}

std::string FindIgnoringCase(const std::string& path) {
  FileInfo info;
  if (!PathInfo(path, Links::kFollow, &info)) return path;
  const std::string name = NameOf(path);
  // "." and ".." are no entries a listing shows, and a path that ends in its
  // directory (or drive) has no name to look for.
  std::string directory = DirectoryOf(path);
  if (name.empty() || name == "." || name == ".." || directory == path) return {};
  if (!directory.empty()) {
    directory = FindIgnoringCase(directory);
    if (directory.empty()) return {};
  }
  File listed;
  if (OpenFile(directory.empty() ? "." : directory, FileAccess::kDirectory, &listed)) return {};
  std::vector<DirectoryEntry> entries;
  ListDirectory(listed, &entries);
  std::string found;
  for (const DirectoryEntry& entry : entries) {
    if (!EqualIgnoringCase(entry.name, name)) continue;
    if (!found.empty()) return {};
    found = entry.name;
  }
  if (found.empty()) return {};
  return JoinPath(directory, found);
}

}  // namespace prg2zarvo
