// The failures that end a conversion run, and their messages.
#ifndef PRG2ZARVO_INTERACTIVE_FAILURE_H_
#define PRG2ZARVO_INTERACTIVE_FAILURE_H_

#include <string_view>

#include "platform/system_error.h"

namespace prg2zarvo {

enum class Failure {
  kFileNotFound,
  kPathNotFound,
  kPermissionDenied,
  kPathFileAccessError,
  kTooManyFiles,
  kDiskFull,
  kInputPastEndOfFile,
};

// The message of the error report: "File not found", "Disk full", ...
std::string_view FailureMessage(Failure failure);

enum class FileRole { kSource, kOutput };

// The failure for an error opening a file. `directory_exists` tells whether
// the directory part of the path exists; it separates "File not found" from
// "Path not found" for a missing source file.
Failure OpenFailure(FileRole role, const SystemError& error, bool directory_exists);

// The failure for an error writing (or closing) the output file.
Failure WriteFailure(const SystemError& error);

// The failure for an error reading the source file.
Failure ReadFailure(const SystemError& error);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_INTERACTIVE_FAILURE_H_
