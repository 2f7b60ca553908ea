// The .gitignore inside a state folder: a project keeps the manifest and the
// bases in its repository, never the lock or a run's temporary files.
#ifndef PRG2ZARVO_STATE_STATE_IGNORE_FILE_H_
#define PRG2ZARVO_STATE_STATE_IGNORE_FILE_H_

#include <string_view>

#include "platform/disk.h"
#include "platform/paths.h"

namespace prg2zarvo {

inline constexpr std::string_view kStateIgnoreFileName = ".gitignore";

// What the file holds.
std::string_view StateIgnoreFileText();

// Whether the state folder of DIRECTORY has no such file (one there,
// whatever it holds, is a person's and stays).
bool StateIgnoreFileMissing(Disk& disk, const RootedPath& directory);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATE_STATE_IGNORE_FILE_H_
