// The copies kept of edited outputs before they are replaced: NAME.~N~
// beside the output NAME, numbered as numbered backups are.
#ifndef PRG2ZARVO_STATE_KEPT_COPIES_H_
#define PRG2ZARVO_STATE_KEPT_COPIES_H_

#include <string>

#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// The highest number a kept copy may have.
inline constexpr long kMostKeptCopies = 100000;

// The name of the Nth kept copy of the output NAME.
std::string KeptName(const std::string& name, long n);

// The number after the highest of the kept copies of NAME in DIRECTORY
// (1 when there is none): found in one listing, not by a look at each
// number, on `disk`.
long NextKeptNumber(Disk& disk, const RootedPath& directory, const std::string& name);

// Copies the regular file OUTPUT, with its read and write bits, to the next
// free kept name beside it, into `*kept`; kTooManyFiles when no number is
// left. A link at OUTPUT is not followed (kSymbolicLink).
SystemError KeepNumberedCopy(const RootedPath& output, std::string* kept);
// The same on the files of `disk`.
SystemError KeepNumberedCopy(Disk& disk, const RootedPath& output, std::string* kept);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATE_KEPT_COPIES_H_
