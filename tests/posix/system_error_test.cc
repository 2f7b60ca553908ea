// What the POSIX errors become: the interactive run's messages, by the errno
// an open or a write failed with, and the texts the batch front end prints.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "interactive/failure.h"
#include "platform/system_error.h"
#include "posix/posix_io.h"

namespace prg2zarvo {
namespace {

struct OpenCase {
  FileRole role;
  int error;
  bool directory_exists;
  const char* message;
};

// What the interactive run reports for each errno an open can fail with.
TEST(PosixErrors, OpenErrnoToMessage) {
  constexpr FileRole kSource = FileRole::kSource;
  constexpr FileRole kOutput = FileRole::kOutput;
  const OpenCase cases[] = {
      {kSource, ENOENT, true, "File not found"},
      {kSource, ENOENT, false, "Path not found"},
      {kOutput, ENOENT, false, "Path not found"},
      {kOutput, ENOENT, true, "Path not found"},
      {kSource, ENOTDIR, true, "Path not found"},
      {kOutput, ENOTDIR, true, "Path not found"},
      {kSource, EACCES, true, "Path/File access error"},
      {kOutput, EACCES, true, "Path/File access error"},
      {kOutput, EPERM, true, "Path/File access error"},
      {kSource, EISDIR, true, "Path/File access error"},
      {kOutput, EISDIR, true, "Path/File access error"},
      {kOutput, EROFS, true, "Path/File access error"},
      {kOutput, ETXTBSY, true, "Permission denied"},
      {kSource, EBUSY, true, "Permission denied"},
      {kOutput, EWOULDBLOCK, true, "Permission denied"},
      {kOutput, EAGAIN, true, "Permission denied"},
      {kOutput, EMFILE, true, "Too many files"},
      {kOutput, ENFILE, true, "Too many files"},
      {kOutput, ENAMETOOLONG, true, "Too many files"},
      {kSource, EMFILE, true, "File not found"},
      {kSource, ENAMETOOLONG, true, "File not found"},
      {kSource, ELOOP, true, "File not found"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(std::string(c.role == kSource ? "source, " : "output, ") + std::strerror(c.error) +
                 (c.directory_exists ? "" : ", no directory"));
    EXPECT_EQ(FailureMessage(OpenFailure(c.role, ErrnoError(c.error), c.directory_exists)),
              c.message);
  }
  for (int error : {ENOSPC, EDQUOT, EIO, EFBIG}) {
    SCOPED_TRACE(std::strerror(error));
    EXPECT_EQ(FailureMessage(WriteFailure(ErrnoError(error))), "Disk full");
  }
}

TEST(PosixErrors, TextsAreTheSystemsOwn) {
  for (int error : {ENOENT, ENOTDIR, EACCES, EISDIR, EMFILE, ENOSPC, ENAMETOOLONG, ELOOP, EBADF}) {
    EXPECT_EQ(ErrorText(ErrnoError(error)), std::strerror(error));
  }
  // A failure known only by its kind reads as the usual errno of that kind.
  const struct {
    ErrorKind kind;
    int error;
  } kUsual[] = {
      {ErrorKind::kNotFound, ENOENT},  {ErrorKind::kIsDirectory, EISDIR},
      {ErrorKind::kDiskFull, ENOSPC},  {ErrorKind::kTooLarge, EFBIG},
      {ErrorKind::kInputOutput, EIO},
  };
  for (const auto& c : kUsual) {
    EXPECT_EQ(ErrorText(SystemError(c.kind)), std::strerror(c.error));
    EXPECT_EQ(ErrnoError(c.error).kind(), c.kind);
  }
  EXPECT_FALSE(ErrnoError(0));
}

}  // namespace
}  // namespace prg2zarvo
