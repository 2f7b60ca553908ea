// errno values as the platform's error kinds, and their texts.
#include <string.h>

#include <cerrno>

#include "platform/system_error.h"
#include "posix/posix_io.h"

namespace prg2zarvo {

namespace {

ErrorKind KindOf(int error) {
  switch (error) {
    case 0:
      return ErrorKind::kNone;
    case ENOENT:
      return ErrorKind::kNotFound;
    case ENOTDIR:
      return ErrorKind::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorKind::kAccessDenied;
    case EISDIR:
      return ErrorKind::kIsDirectory;
    case ETXTBSY:
    case EBUSY:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN:
      return ErrorKind::kBusy;
    case EMFILE:
    case ENFILE:
      return ErrorKind::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::kDiskFull;
    case ENOMEM:
      return ErrorKind::kOutOfMemory;
    case EFBIG:
      return ErrorKind::kTooLarge;
    case EIO:
      return ErrorKind::kInputOutput;
    default:
      return ErrorKind::kOther;
  }
}

// The errno whose text a failure known only by its kind is shown with.
int UsualErrnoOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone:
      return 0;
    case ErrorKind::kNotFound:
      return ENOENT;
    case ErrorKind::kPathNotFound:
      return ENOTDIR;
    case ErrorKind::kAccessDenied:
      return EACCES;
    case ErrorKind::kIsDirectory:
      return EISDIR;
    case ErrorKind::kBusy:
      return EBUSY;
    case ErrorKind::kTooManyFiles:
      return EMFILE;
    case ErrorKind::kDiskFull:
      return ENOSPC;
    case ErrorKind::kTooLarge:
      return EFBIG;
    case ErrorKind::kSymbolicLink:
      return ELOOP;
    case ErrorKind::kNotRegularFile:
      return EINVAL;
    case ErrorKind::kOutOfMemory:
      return ENOMEM;
    case ErrorKind::kInputOutput:
      return EIO;
    case ErrorKind::kOther:
      return EIO;
  }
  return EIO;
}

}  // namespace

SystemError ErrnoError(int error) { return SystemError(KindOf(error), error); }

SystemError LastError() { return ErrnoError(errno); }

std::string ErrorText(const SystemError& error) {
  // The kinds that no errno names as such have texts of their own.
  if (error.code() == 0 && error.kind() == ErrorKind::kSymbolicLink) {
    return "Is a symbolic link, which is not followed here";
  }
  if (error.code() == 0 && error.kind() == ErrorKind::kNotRegularFile) {
    return "Not a regular file";
  }
  const int number = error.code() != 0 ? error.code() : UsualErrnoOf(error.kind());
  char buffer[256];
  // The GNU strerror_r, which returns the text (not always in `buffer`).
  return std::string(strerror_r(number, buffer, sizeof buffer));
}

}  // namespace prg2zarvo
