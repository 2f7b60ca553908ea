// What POSIX files do beyond the contract every platform keeps (see
// tests/platform/file_contract_test.cc): symbolic links followed or
// described, and a committed file's exact permission bits.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/temporary_file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;

TEST(Files, ASymbolicLinkReachesItsFileOrIsDescribedItself) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("a"), "x"));
  ASSERT_EQ(::symlink("a", scratch.Path("soft").c_str()), 0);
  FileInfo a, soft;
  ASSERT_FALSE(PathInfo(scratch.Path("a"), Links::kFollow, &a));
  ASSERT_FALSE(PathInfo(scratch.Path("soft"), Links::kFollow, &soft));
  EXPECT_EQ(soft.id, a.id);
  File file;
  ASSERT_FALSE(OpenFile(scratch.Path("soft"), FileAccess::kRead, &file));
  FileInfo info;
  ASSERT_FALSE(file.Info(&info));
  EXPECT_EQ(info.id, a.id);
  EXPECT_EQ(info.kind, FileKind::kRegular);
  ASSERT_FALSE(PathInfo(scratch.Path("soft"), Links::kNotFollowed, &info));
  EXPECT_EQ(info.kind, FileKind::kSymbolicLink);
}

TEST(TemporaryFile, ACommittedFileHasThePermissionsGiven) {
  ScratchDirectory scratch;
  const std::string target = scratch.Path("x.pgm");
  TemporaryFile temporary;
  ASSERT_FALSE(temporary.Create(target));
  ASSERT_TRUE(temporary.file().Write("new", 3));
  ASSERT_FALSE(temporary.Commit(0640));
  EXPECT_EQ(ReadFile(target), "new");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace prg2zarvo
