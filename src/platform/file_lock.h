// Locks between processes, so that two runs never change the same state at
// once.
#ifndef PRG2ZARVO_PLATFORM_FILE_LOCK_H_
#define PRG2ZARVO_PLATFORM_FILE_LOCK_H_

#include <cstdint>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

enum class LockWait { kWait, kDoNotWait };

// Opens the lock file PATH, creating it when absent, for its owner alone
// (anyone who can open a lock file can take its lock and hold up every run;
// one found open to others is narrowed when this process owns it). Reached
// as OpenFileBelow reaches a path, without following a link at its end
// either; anything but a regular file is refused (kNotRegularFile).
SystemError OpenLockFile(const RootedPath& path, File* file);

// Writes the id of this process into `file` (from OpenLockFile, locked by
// it), for a run that waits for the lock to name; where the lock file
// cannot be written, nothing is.
void NoteLockHolder(File& file);

// Empties `file` again before its lock is let go, so that a lock file no
// run holds names none.
void ForgetLockHolder(File& file);

// The id of the process that last noted itself in `file` (see
// NoteLockHolder); 0 when none can be told.
std::uint64_t LockHolder(const File& file);

// Takes the lock of `file` (from OpenLockFile) for this open file; it is
// released when the file is closed or the process ends, however it ends.
// kWait waits for another holder to release it; kDoNotWait fails at once
// with kBusy while another holds it.
SystemError LockFile(const File& file, LockWait wait);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_FILE_LOCK_H_
