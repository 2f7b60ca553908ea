/*
 * Makes and removes a directory on the real file system for a test, and writes, reads and lists
 * files whole. The constructor and destructor have a Windows and a POSIX version; in both, path_
 * stays empty when no directory could be made, and the destructor then removes nothing. WriteFile
 * and ReadFile open through PRG2ZARVO_OPEN, which hides how each system takes a path.
 */
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/directory.h"
#include "platform/file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace prg2zarvo::test_support {

namespace {

#ifdef _WIN32
// Paths are UTF-8 throughout; the C library's narrow calls take the ANSI
// code page instead.
std::filesystem::path Native(const std::string& path) { return std::filesystem::u8path(path); }

std::FILE* Open(const std::string& path, const wchar_t* mode) {
  return ::_wfopen(Native(path).c_str(), mode);
}
// Pasting L in front makes the mode wide, so `mode` has to be a string literal.
#define PRG2ZARVO_OPEN(path, mode) Open(path, L##mode)
#else
// Removes everything below the directory `fd` (and closes it), however
// deep: one directory at a time, so that no path grows past what the system
// takes whole. Links are removed, never followed.
void RemoveBelow(int fd) {
  // From here the stream owns `fd`: closedir() closes it too, so unlinkat() and openat() must come
  // before that.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // The names are gathered before anything is removed, since POSIX leaves open whether readdir()
  // still returns entries removed during the walk.
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    // Files and links go at once. A directory makes this call fail; it is then opened, emptied by
    // the recursion and removed with AT_REMOVEDIR. Each level keeps one descriptor open meanwhile.
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (sub >= 0) RemoveBelow(sub);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
}
#define PRG2ZARVO_OPEN(path, mode) std::fopen((path).c_str(), mode)
#endif

}  // namespace

#ifdef _WIN32
ScratchDirectory::ScratchDirectory() {
  // Below the current directory and without its drive, so that the path
  // reads as on POSIX ("/work/build/...") wherever a test shows it.
  static int made = 0;
  std::string base = std::filesystem::current_path().u8string();
  std::replace(base.begin(), base.end(), '\\', '/');
  if (base.size() >= 2 && base[1] == ':') base.erase(0, 2);
  if (base.empty() || base.back() != '/') base += '/';
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::string path = base + "prg2zarvo-" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(made++);
    std::error_code error;
    // create_directory() is false when the name is already there, so the next attempt takes the
    // next number: after prg2zarvo-40-0 comes prg2zarvo-40-1.
    if (std::filesystem::create_directory(Native(path), error)) path_ = path;
  }
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code error;
  if (!path_.empty()) std::filesystem::remove_all(Native(path_), error);
}
#else
ScratchDirectory::ScratchDirectory() {
  std::string pattern = ::testing::TempDir();
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "prg2zarvo-XXXXXX";
  // mkdtemp() writes the name it chose over the six X in place, so `pattern` is the path only
  // after it succeeds.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd >= 0) RemoveBelow(fd);
  ::rmdir(path_.c_str());
}
#endif

std::string ScratchDirectory::Path(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string ScratchDirectory::ContentsWithoutRoot(std::string_view name) const {
  std::string bytes = Contents(Path(name));
  // An empty path_ would be found at 0 forever, hence the second condition.
  for (std::size_t at = bytes.find(path_); at != std::string::npos && !path_.empty();
       at = bytes.find(path_, at)) {
    bytes.replace(at, path_.size(), "ROOT");
  }
  return bytes;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = PRG2ZARVO_OPEN(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose() comes first so that the file is closed even after a short write; it also flushes, so
  // a full disk may show only here.
  return std::fclose(file) == 0 && written;
}

void WriteTree(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::u8path(path).parent_path());
  EXPECT_TRUE(WriteFile(path, bytes)) << path;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::FILE* file = PRG2ZARVO_OPEN(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[1 << 14];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  // fread() gives 0 both at the end and on an error; ferror() tells them apart and must be asked
  // before the file is closed.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

std::string Contents(const std::string& path) { return ReadFile(path).value_or("<missing>"); }

bool PathExists(const std::string& path) {
#ifdef _WIN32
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(Native(path), error));
#else
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
#endif
}

std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> names;
  const std::filesystem::path top = std::filesystem::u8path(root);
  for (auto it = std::filesystem::recursive_directory_iterator(top);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    // Forward slashes on Windows too, so that one expected list serves both systems: root/a/b is
    // listed as "a/b".
    names.push_back(it->path().lexically_relative(top).generic_u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListedNames(const std::string& directory) {
  File opened;
  // A true result means failure. EXPECT_FALSE records it and goes on, so the listing is tried even
  // then.
  EXPECT_FALSE(OpenFile(directory, FileAccess::kDirectory, &opened));
  std::vector<DirectoryEntry> entries;
  EXPECT_FALSE(ListDirectory(opened, &entries));
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace prg2zarvo::test_support
