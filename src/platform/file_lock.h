// Locks between processes, so that two runs never change the same state at
// once.
#ifndef PRG2ZARVO_PLATFORM_FILE_LOCK_H_
#define PRG2ZARVO_PLATFORM_FILE_LOCK_H_

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

enum class LockWait { kWait, kDoNotWait };

// Opens the lock file PATH, creating it when absent; it is never written.
// Reached as OpenFileBelow reaches a path, without following a link at its
// end either; anything but a regular file is refused (kNotRegularFile).
SystemError OpenLockFile(const RootedPath& path, File* file);

// Takes the lock of `file` (from OpenLockFile) for this open file; it is
// released when the file is closed or the process ends, however it ends.
// kWait waits for another holder to release it; kDoNotWait fails at once
// with kBusy while another holds it.
SystemError LockFile(const File& file, LockWait wait);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_FILE_LOCK_H_
