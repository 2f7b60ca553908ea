// What the Win32 errors become: the interactive run's messages, by the code
// an open or a write failed with, and the texts the batch front end prints.
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <string>

#include "interactive/failure.h"
#include "windows/windows_io.h"

namespace prg2zarvo {
namespace {

// One row is one call to OpenFailure: the role, the Win32 code and the directory flag go in
// together, because the code alone does not settle the message.
struct OpenCase {
  FileRole role;
  DWORD error;
  // Passed straight to OpenFailure, so the rows need no real directory on disk. It decides between
  // the two messages for a source that fails with ERROR_FILE_NOT_FOUND.
  bool directory_exists;
  const char* message;
};

TEST(WindowsErrors, OpenCodeToMessage) {
  constexpr FileRole kSource = FileRole::kSource;
  constexpr FileRole kOutput = FileRole::kOutput;
  // Several codes appear once per role because the role can change the result:
  // ERROR_TOO_MANY_OPEN_FILES gives "Too many files" for an output but "File not found" for a
  // source.
  const OpenCase cases[] = {
      {kSource, ERROR_FILE_NOT_FOUND, true, "File not found"},
      {kSource, ERROR_FILE_NOT_FOUND, false, "Path not found"},
      {kOutput, ERROR_FILE_NOT_FOUND, true, "Path not found"},
      {kSource, ERROR_PATH_NOT_FOUND, true, "Path not found"},
      {kOutput, ERROR_PATH_NOT_FOUND, true, "Path not found"},
      {kSource, ERROR_DIRECTORY, true, "Path not found"},
      {kSource, ERROR_ACCESS_DENIED, true, "Path/File access error"},
      {kOutput, ERROR_ACCESS_DENIED, true, "Path/File access error"},
      {kOutput, ERROR_WRITE_PROTECT, true, "Path/File access error"},
      {kSource, ERROR_SHARING_VIOLATION, true, "Permission denied"},
      {kOutput, ERROR_SHARING_VIOLATION, true, "Permission denied"},
      {kOutput, ERROR_LOCK_VIOLATION, true, "Permission denied"},
      {kOutput, ERROR_TOO_MANY_OPEN_FILES, true, "Too many files"},
      {kOutput, ERROR_FILENAME_EXCED_RANGE, true, "Too many files"},
      {kSource, ERROR_TOO_MANY_OPEN_FILES, true, "File not found"},
      {kSource, ERROR_FILENAME_EXCED_RANGE, true, "File not found"},
  };
  for (const OpenCase& c : cases) {
    // Names the failing row, since all rows share one assertion; the second row traces as "source,
    // 2, no directory".
    SCOPED_TRACE(std::string(c.role == kSource ? "source, " : "output, ") +
                 std::to_string(c.error) + (c.directory_exists ? "" : ", no directory"));
    EXPECT_EQ(FailureMessage(OpenFailure(c.role, WinError(c.error), c.directory_exists)),
              c.message);
  }
  // A write failure takes neither role nor directory flag, and these five codes all end in the
  // same message.
  for (DWORD error : {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_IO_DEVICE, ERROR_WRITE_FAULT,
                      ERROR_FILE_TOO_LARGE}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(FailureMessage(WriteFailure(WinError(error))), "Disk full");
  }
}

// The kinds read as the C library words them on POSIX, so that a report
// is the same on both; what no kind names keeps the system's own words.
TEST(WindowsErrors, TextsAreThoseOfPosix) {
  // These texts differ from the interactive ones for the same code: ERROR_SHARING_VIOLATION is
  // "Device or resource busy" here but "Permission denied" above, where ERROR_ACCESS_DENIED is
  // "Path/File access error".
  const struct {
    DWORD error;
    const char* text;
  } kCases[] = {
      {ERROR_FILE_NOT_FOUND, "No such file or directory"},
      {ERROR_PATH_NOT_FOUND, "No such file or directory"},
      {ERROR_DIRECTORY, "Not a directory"},
      {ERROR_ACCESS_DENIED, "Permission denied"},
      {ERROR_SHARING_VIOLATION, "Device or resource busy"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_DISK_FULL, "No space left on device"},
      {ERROR_NOT_ENOUGH_MEMORY, "Cannot allocate memory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ErrorText(WinError(c.error)), c.text);
  }
  // Built from the kind directly, with no Win32 code involved.
  EXPECT_EQ(ErrorText(SystemError(ErrorKind::kIsDirectory)), "Is a directory");
  EXPECT_EQ(ErrorText(SystemError(ErrorKind::kSymbolicLink)),
            "Is a symbolic link, which is not followed here");
  // The system's wording can vary with the Windows language, so only its shape is checked: some
  // text, with no newline at the end.
  const std::string other = ErrorText(WinError(ERROR_INVALID_NAME));
  EXPECT_FALSE(other.empty());
  EXPECT_NE(other.back(), '\n');
  // ERROR_SUCCESS must convert to false, so that a result can be tested as a condition.
  EXPECT_FALSE(WinError(ERROR_SUCCESS));
}

}  // namespace
}  // namespace prg2zarvo
