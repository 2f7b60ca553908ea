// Directories: what one holds, and making them.
#ifndef PRG2ZARVO_PLATFORM_DIRECTORY_H_
#define PRG2ZARVO_PLATFORM_DIRECTORY_H_

#include <string>
#include <vector>

#include "platform/file.h"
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

// The entries of DIRECTORY but "." and "..", in the order the system lists
// them, into `entries` (replacing what it held). On a failure part way the
// entries read before it are kept.
SystemError ListDirectory(const std::string& directory, std::vector<DirectoryEntry>* entries);

// The absolute path of the current directory, into `path`.
SystemError CurrentDirectory(std::string* path);

// Creates DIRECTORY and its missing parents; one that exists, also made by
// another thread meanwhile, is fine.
SystemError MakeDirectories(const std::string& directory);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_DIRECTORY_H_
