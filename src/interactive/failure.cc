#include "interactive/failure.h"

namespace prg2zarvo {

std::string_view FailureMessage(Failure failure) {
  switch (failure) {
    case Failure::kFileNotFound:
      return "File not found";
    case Failure::kPathNotFound:
      return "Path not found";
    case Failure::kPermissionDenied:
      return "Permission denied";
    case Failure::kPathFileAccessError:
      return "Path/File access error";
    case Failure::kTooManyFiles:
      return "Too many files";
    case Failure::kDiskFull:
      return "Disk full";
    case Failure::kInputPastEndOfFile:
      return "Input past end of file";
  }
  return "File not found";
}

Failure OpenFailure(FileRole role, const SystemError& error, bool directory_exists) {
  switch (error.kind()) {
    case ErrorKind::kNotFound:
      if (!directory_exists) return Failure::kPathNotFound;
      // Creating a file fails so only for a missing directory; a dangling
      // symbolic link is the one other way, and it too names a missing path.
      return role == FileRole::kSource ? Failure::kFileNotFound : Failure::kPathNotFound;
    case ErrorKind::kPathNotFound:
      return Failure::kPathNotFound;
    case ErrorKind::kAccessDenied:
    case ErrorKind::kIsDirectory:
      return Failure::kPathFileAccessError;
    case ErrorKind::kBusy:
      return Failure::kPermissionDenied;
    default:
      return role == FileRole::kSource ? Failure::kFileNotFound : Failure::kTooManyFiles;
  }
}

Failure WriteFailure(const SystemError& /*error*/) {
  // A full disk is the usual cause, and "Disk full" is the run's one message
  // for a failed write: every failure to write or close the output, a lost
  // write too, is reported with it.
  return Failure::kDiskFull;
}

Failure ReadFailure(const SystemError& /*error*/) {
  // The source opened but cannot be read (a directory, a vanished device):
  // access to the path is refused.
  return Failure::kPathFileAccessError;
}

}  // namespace prg2zarvo
