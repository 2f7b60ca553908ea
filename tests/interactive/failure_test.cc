/*
 * Checks the path from an errno value to the words shown to the user. OpenFailure picks a failure
 * from the error, the file's role and whether the directory exists, WriteFailure from the error
 * alone, and FailureMessage turns either into text.
 */
#include "interactive/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace prg2zarvo {
namespace {

struct OpenCase {
  FileRole role;
  int error;
  bool directory_exists;
  const char* message;
};

TEST(OpenFailure, ErrnoToMessage) {
  constexpr FileRole kSource = FileRole::kSource;
  constexpr FileRole kOutput = FileRole::kOutput;
  // For a source, ENOENT means "File not found" if the directory exists and "Path not found" if
  // not; an output gets "Path not found" both ways. EMFILE and ENAMETOOLONG also depend on the
  // role: "Too many files" for an output, "File not found" for a source.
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
    EXPECT_EQ(FailureMessage(OpenFailure(c.role, c.error, c.directory_exists)), c.message);
  }
}

TEST(WriteFailure, FullDisk) {
  EXPECT_EQ(FailureMessage(WriteFailure(ENOSPC)), "Disk full");
  // A used-up quota counts as a full disk.
  EXPECT_EQ(FailureMessage(WriteFailure(EDQUOT)), "Disk full");
}

}  // namespace
}  // namespace prg2zarvo
