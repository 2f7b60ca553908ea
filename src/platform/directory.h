// Directories: what one holds, and making them.
#ifndef PRG2ZARVO_PLATFORM_DIRECTORY_H_
#define PRG2ZARVO_PLATFORM_DIRECTORY_H_

#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

struct DirectoryEntry {
  std::string name;
  // The entry itself: a symbolic link is described as a link. Unset when
  // `error` is set.
  FileInfo info;
  // Why the entry could not be described.
  SystemError error;
};

// The entries but "." and ".." of `directory` (opened with
// FileAccess::kDirectory), in the order the system lists them, into
// `entries` (replacing what it held). On a failure part way the entries
// read before it are kept.
SystemError ListDirectory(const File& directory, std::vector<DirectoryEntry>* entries);

// Opens the directory NAME of `directory` for listing, without following a
// symbolic link (kSymbolicLink), so that a walk from directory to directory
// never leaves the tree it started in, however deep the tree.
SystemError OpenSubdirectory(const File& directory, const std::string& name, File* subdirectory);

// The path of the one file that PATH names when the case of ASCII letters
// is not told apart, as DOS told names apart: PATH itself when it exists,
// otherwise PATH with each component that does not exist as written
// replaced by the one entry of its directory that equals it but for case.
// Empty when a component matches no entry, or several and none exactly:
// which of several was meant cannot be known.
std::string FindIgnoringCase(const std::string& path);

// The absolute path of the current directory, into `path`.
SystemError CurrentDirectory(std::string* path);

// Creates DIRECTORY and its missing parents; one that exists, also made by
// another thread meanwhile, is fine.
SystemError MakeDirectories(const std::string& directory);

// The same below a root: the root as MakeDirectories makes it, then each
// directory below it, none reached through a symbolic link (kSymbolicLink).
// With `made`, DIRECTORY is left open in it, as FileAccess::kNamesIn opens
// a directory.
SystemError MakeDirectoriesBelow(const RootedPath& directory, File* made = nullptr);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_DIRECTORY_H_
