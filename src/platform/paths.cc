// Path arithmetic and paths below a root, the same on every platform over
// its separators and drives (IsPathSeparator, DriveLength).
#include "platform/paths.h"

#include <vector>

namespace prg2zarvo {

namespace {

std::size_t LastSeparator(const std::string& path) {
  // `i` stays one above the index looked at, since an unsigned index could not step below 0 to end
  // the loop.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

std::size_t NextSeparator(const std::string& path, std::size_t from) {
  while (from < path.size() && !IsPathSeparator(path[from])) ++from;
  return from < path.size() ? from : std::string::npos;
}

// The components of PATH from `from` on, without empty ones.
std::vector<std::string> SplitComponents(const std::string& path, std::size_t from) {
  std::vector<std::string> components;
  std::size_t start = from;
  // After a trailing separator `start` equals the path's size, which gives one last empty piece;
  // the test `end > start` drops it, as it does those between doubled separators.
  while (start <= path.size()) {
    std::size_t end = NextSeparator(path, start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  // A root such as "/" already ends in its separator: "/" and "a" give "/a", not "//a".
  if (IsPathSeparator(directory.back())) return directory + name;
  return directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t drive = DriveLength(path);
  const std::size_t slash = LastSeparator(path);
  if (slash == std::string::npos || slash < drive) return path.substr(0, drive);
  // The separator right after the drive is the root itself and stays: "/a" gives "/", where ""
  // would mean the current directory.
  if (slash == drive) return path.substr(0, drive + 1);
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return path.substr(DriveLength(path));
  return path.substr(slash + 1);
}

std::string CleanPath(const std::string& path) {
  if (path.empty()) return path;
  const std::size_t drive = DriveLength(path);
  std::string cleaned = path.substr(0, drive);
  const bool absolute = drive < path.size() && IsPathSeparator(path[drive]);
  if (absolute) cleaned += '/';
  for (const std::string& component : SplitComponents(path, drive)) {
    // Components of ".." stay: where "a" is a link, "a/.." need not be the directory that holds
    // it.
    if (component == ".") continue;
    // No separator is added straight after a drive, since "C:a" and "C:/a" differ on Windows;
    // "/a//./b/" grows from "/" to "/a" to "/a/b".
    if (cleaned.size() > drive && cleaned.back() != '/') cleaned += '/';
    cleaned += component;
  }
  return cleaned.empty() ? "." : cleaned;
}

std::string MirrorPath(const std::string& path) {
  std::vector<std::string> kept;
  for (const std::string& component : SplitComponents(path, DriveLength(path))) {
    if (component == ".") continue;
    if (component == "..") {
      // With nothing left to cancel, ".." is dropped, so the result cannot climb: "/../a/b/../c"
      // keeps "a", loses "b" again and gives "a/c".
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


std::string RootedPath::Whole() const {
  if (relative.empty()) return root.empty() ? "." : root;
  return JoinPath(root, relative);
}

// Stops at the root: with `relative` empty the result equals this path.
RootedPath RootedPath::Parent() const { return {root, DirectoryOf(relative)}; }

std::string RootedPath::Name() const { return NameOf(relative); }

RootedPath RootedPath::Below(const std::string& name) const {
  return {root, relative.empty() ? name : JoinPath(relative, name)};
}

RootedPath SplitAtName(const std::string& path) { return {DirectoryOf(path), NameOf(path)}; }

}  // namespace prg2zarvo
