// What POSIX files do beyond the contract every platform keeps (see
// tests/platform/file_contract_test.cc): symbolic links followed or
// described, and a committed file's exact permission bits.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/directory.h"
#include "platform/temporary_file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;

TEST(Files, FindIgnoringCaseTakesTheOneMatchOfEachComponent) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkdir(scratch.Path("Dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(scratch.Path("DIR").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(scratch.Path("Sub").c_str(), 0755), 0);
  for (const char* name : {"Dir/A.PRG", "DIR/a.prg", "Sub/B.PRG", "Sub/b.Prg", "Sub/C.prg"}) {
    ASSERT_TRUE(WriteFile(scratch.Path(name), ""));
  }
  const struct {
    const char* asked;
    const char* found;  // "" for none
  } cases[] = {
      {"Sub/C.prg", "Sub/C.prg"},  // as it stands
      {"sub/c.PRG", "Sub/C.prg"},  // the directory and the name in other case
      {"SUB/C.prg", "Sub/C.prg"},  // the directory alone in other case
      {"Dir/a.prg", "Dir/A.PRG"},  // the directory as written, though DIR matches too
      {"dir/a.prg", ""},           // Dir or DIR?
      {"Sub/b.prg", ""},           // B.PRG or b.Prg?
      {"Sub/none.prg", ""},        // no such name
      {"none/C.prg", ""},          // no such directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const std::string found = FindIgnoringCase(scratch.Path(c.asked));
    EXPECT_EQ(found, *c.found == 0 ? "" : scratch.Path(c.found));
  }
}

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
