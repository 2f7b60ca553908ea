#include "interactive/failure.h"

#include <cerrno>

namespace prg2zarvo {

std::string_view FailureMessage(Failure failure) {
  switch (failure) {
    case Failure::kFileNotFound: return "File not found";
    case Failure::kPathNotFound: return "Path not found";
    case Failure::kPermissionDenied: return "Permission denied";
    case Failure::kPathFileAccessError: return "Path/File access error";
    case Failure::kTooManyFiles: return "Too many files";
    case Failure::kDiskFull: return "Disk full";
    case Failure::kInputPastEndOfFile: return "Input past end of file";
  }
  return "File not found";
}

Failure OpenFailure(FileRole role, int error, bool directory_exists) {
  switch (error) {
    case ENOENT:
      if (!directory_exists) return Failure::kPathNotFound;
      // O_CREAT only reports ENOENT for a missing directory; a dangling
      // symbolic link is the one other way, and it too names a missing path.
      return role == FileRole::kSource ? Failure::kFileNotFound : Failure::kPathNotFound;
    case ENOTDIR:
      return Failure::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return Failure::kPathFileAccessError;
    case ETXTBSY:
    case EBUSY:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN:
      return Failure::kPermissionDenied;
    default:
      return role == FileRole::kSource ? Failure::kFileNotFound : Failure::kTooManyFiles;
  }
}

Failure WriteFailure(int /*error*/) {
  // ENOSPC and EDQUOT are the disk being full; the table names no other
  // write failure, and a lost write is reported the same way.
  return Failure::kDiskFull;
}

Failure ReadFailure(int /*error*/) {
  // The source opened but cannot be read (a directory, a vanished device):
  // access to the path is refused.
  return Failure::kPathFileAccessError;
}

}  // namespace prg2zarvo
