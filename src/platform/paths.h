// Path arithmetic in the platform's own syntax; nothing here looks at the
// file system.
#ifndef PRG2ZARVO_PLATFORM_PATHS_H_
#define PRG2ZARVO_PLATFORM_PATHS_H_

#include <cstddef>
#include <string>

namespace prg2zarvo {

// "DIR/NAME"; NAME alone when DIR is empty.
std::string JoinPath(const std::string& directory, const std::string& name);
// The directory part of PATH ("" when it has none, "/" for a file in /).
std::string DirectoryOf(const std::string& path);
// The last component of PATH.
std::string NameOf(const std::string& path);

// True for a byte that separates components: "/", and on Windows "\\" too.
bool IsPathSeparator(char c);

// How many of PATH's first bytes name a drive ("C:" on Windows); 0 where
// the platform has no drives and for a path without one.
std::size_t DriveLength(const std::string& path);

// Whether NAME names one entry of a directory, and nothing outside it: not
// empty, not "." or "..", no NUL and no separator of the platform's (on
// Windows no "\\", ":" and no name of a drive either).
bool IsNameInDirectory(const std::string& name);

// PATH without "." components and repeated or trailing slashes.
std::string CleanPath(const std::string& path);

// PATH made relative so that it stays inside an output root: leading
// slashes and ".." components are dropped, "name/.." pairs cancel.
std::string MirrorPath(const std::string& path);

// A path in two parts: a root directory as a person named it, whose links
// are followed, and a path below it that is reached without following any
// symbolic link (see OpenFileBelow), so that nobody who can change the tree
// below the root can lead a read or a write out of it. Either part may be
// long: only the root is handed to the system whole.
struct RootedPath {
  std::string root;      // "" for the current directory
  std::string relative;  // "" for the root itself; no "." or ".." components

  // The path as shown to a person.
  std::string Whole() const;
  // The directory that holds the path ("" relative for a path just below
  // the root), and the last component of the path.
  RootedPath Parent() const;
  std::string Name() const;
  // NAME (one component, or several separated by "/") below this path.
  RootedPath Below(const std::string& name) const;

  friend bool operator==(const RootedPath& a, const RootedPath& b) {
    return a.root == b.root && a.relative == b.relative;
  }
  friend bool operator<(const RootedPath& a, const RootedPath& b) {
    return a.root != b.root ? a.root < b.root : a.relative < b.relative;
  }
};

// PATH as a root and a name below it: the directory part is the root.
RootedPath SplitAtName(const std::string& path);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_PATHS_H_
