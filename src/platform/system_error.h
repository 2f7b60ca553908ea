// Why a call to the system failed, as a value every platform fills the same
// way: a kind that the program decides by, and the platform's own error
// number for the text shown to a person.
#ifndef PRG2ZARVO_PLATFORM_SYSTEM_ERROR_H_
#define PRG2ZARVO_PLATFORM_SYSTEM_ERROR_H_

#include <string>

namespace prg2zarvo {

enum class ErrorKind {
  kNone,
  // The file named is missing (on POSIX also a missing directory on the way).
  kNotFound,
  // A directory of the path is missing or is not a directory.
  kPathNotFound,
  // The system refuses the access: permissions, a read-only file system.
  kAccessDenied,
  // The path names a directory where a file is needed.
  kIsDirectory,
  // The file is in use in a way that excludes the access asked for.
  kBusy,
  // The process or the system has no more room for open files.
  kTooManyFiles,
  // The disk or the user's quota is full.
  kDiskFull,
  // The file is larger than the reader allows.
  kTooLarge,
  // A symbolic link stands where no link is followed: below the root of a
  // RootedPath, or at the end of a path opened without following one.
  kSymbolicLink,
  // The path names a pipe, a device or a socket where a regular file is
  // needed.
  kNotRegularFile,
  // Memory ran out.
  kOutOfMemory,
  // The device failed, or a read or write failed without saying why.
  kInputOutput,
  // Anything else; the text tells what.
  kOther,
};

class SystemError {
 public:
  // No failure.
  constexpr SystemError() = default;
  // A failure of `kind` with no number of the platform's: its text is the
  // platform's usual text for that kind.
  constexpr explicit SystemError(ErrorKind kind) : kind_(kind) {}
  // A failure as the platform reported it: `code` is its own number (errno
  // on POSIX, GetLastError on Windows), `kind` what that number means.
  constexpr SystemError(ErrorKind kind, int code) : kind_(kind), code_(code) {}

  // True when this is a failure.
  constexpr explicit operator bool() const { return kind_ != ErrorKind::kNone; }
  constexpr ErrorKind kind() const { return kind_; }
  constexpr int code() const { return code_; }

  friend constexpr bool operator==(const SystemError& a, const SystemError& b) {
    return a.kind_ == b.kind_ && a.code_ == b.code_;
  }
  friend constexpr bool operator!=(const SystemError& a, const SystemError& b) { return !(a == b); }

 private:
  ErrorKind kind_ = ErrorKind::kNone;
  int code_ = 0;
};

// The platform's text for `error` ("No such file or directory"); safe to
// call from any thread.
std::string ErrorText(const SystemError& error);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_SYSTEM_ERROR_H_
