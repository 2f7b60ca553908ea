// What every platform's files must do alike, run against the platform the
// build targets: the contract of file.h, temporary_file.h and file_lock.h
// that the layers above rely on. What one platform does beyond it (links
// made at will, permission bits, the read-only attribute, drive letters,
// paths past MAX_PATH) is tested in tests/posix/ and tests/windows/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/temporary_file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ListedNames;
using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;

// A SystemError tests true when it holds a failure, so EXPECT_FALSE and ASSERT_FALSE around a
// platform call ask for success. WriteFile and File::Write go the other way and return true when
// they succeed.
TEST(FileContract, ReadSmallFileKeepsToItsBound) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("ten"), "0123456789"));
  std::string text;
  // The bound is inclusive: ten bytes pass a bound of 10 and fail one of 9.
  EXPECT_FALSE(ReadSmallFile(scratch.Path("ten"), 10, &text));
  EXPECT_EQ(text, "0123456789");
  EXPECT_EQ(ReadSmallFile(scratch.Path("ten"), 9, &text).kind(), ErrorKind::kTooLarge);
  // Zero is a bound like the others, not a way to ask for no limit.
  EXPECT_EQ(ReadSmallFile(scratch.Path("ten"), 0, &text).kind(), ErrorKind::kTooLarge);
  EXPECT_EQ(ReadSmallFile(scratch.Path("none"), 9, &text).kind(), ErrorKind::kNotFound);
  EXPECT_EQ(ReadSmallFile(scratch.path(), 9, &text).kind(), ErrorKind::kIsDirectory);
}

// Both files hold the same single byte, so neither size nor content can tell them apart and only
// the id is left to do it.
TEST(FileContract, OneFileHasOneIdWhateverTheName) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("a"), "x"));
  ASSERT_TRUE(WriteFile(scratch.Path("b"), "x"));
  std::error_code linked;
  // A hard link is a second name for the same file, with nothing to follow, so its id must equal
  // that of the first name. The overload with an error_code reports a failure through ASSERT_FALSE
  // instead of throwing.
  std::filesystem::create_hard_link(std::filesystem::u8path(scratch.Path("a")),
                                    std::filesystem::u8path(scratch.Path("hard")), linked);
  ASSERT_FALSE(linked) << linked.message();
  FileInfo a, b, hard, directory;
  ASSERT_FALSE(PathInfo(scratch.Path("a"), Links::kFollow, &a));
  ASSERT_FALSE(PathInfo(scratch.Path("b"), Links::kFollow, &b));
  ASSERT_FALSE(PathInfo(scratch.Path("hard"), Links::kFollow, &hard));
  ASSERT_FALSE(PathInfo(scratch.path(), Links::kFollow, &directory));
  EXPECT_EQ(a.id, hard.id);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.kind, FileKind::kRegular);
  EXPECT_EQ(a.size, 1u);
  EXPECT_EQ(directory.kind, FileKind::kDirectory);
  // An open file tells the same id as its path.
  File file;
  ASSERT_FALSE(OpenFile(scratch.Path("hard"), FileAccess::kRead, &file));
  FileInfo opened;
  ASSERT_FALSE(file.Info(&opened));
  EXPECT_EQ(opened.id, a.id);
  EXPECT_EQ(opened.kind, FileKind::kRegular);
}

TEST(FileContract, TemporaryFileReplacesItsTargetOnlyWhenCommitted) {
  ScratchDirectory scratch;
  const std::string target = scratch.Path("x.pgm");
  ASSERT_TRUE(WriteFile(target, "old"));
  {
    // The inner scope makes the destructor run after Commit, so the checks below it also show that
    // dropping a committed file leaves the target in place.
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("new", 3));
    const std::vector<std::string> names = ListedNames(scratch.path());
    // The two names are the target and the temporary file beside it. Taking names[0] relies on the
    // temporary's name being listed ahead of x.pgm.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(IsTemporaryFileName(names[0])) << names[0];
    EXPECT_EQ(ReadFile(target), "old");
    ASSERT_FALSE(temporary.Commit(0644));
  }
  EXPECT_EQ(ReadFile(target), "new");
  FileInfo info;
  ASSERT_FALSE(PathInfo(target, Links::kFollow, &info));
  // 0200 is the owner's write bit, the one part of 0644 asked for here.
  EXPECT_NE(info.permissions & 0200, 0u);
  EXPECT_EQ(ListedNames(scratch.path()), std::vector<std::string>{"x.pgm"});

  // Discarded, or dropped before its commit, it leaves the target as it was.
  for (bool discard : {true, false}) {
    // Declared inside the loop, the temporary is destroyed at the end of each round; in the second
    // round, where Discard is not called, that destruction alone has to remove the file.
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("lost", 4));
    if (discard) temporary.Discard();
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(ListedNames(scratch.path()), std::vector<std::string>{"x.pgm"});
  // One call does what Create, Write and Commit did above, and must likewise leave no second name
  // in the directory.
  EXPECT_FALSE(ReplaceFileAtomically(target, "newer", 0644));
  EXPECT_EQ(ReadFile(target), "newer");
  EXPECT_EQ(ListedNames(scratch.path()), std::vector<std::string>{"x.pgm"});
}

TEST(FileContract, ALockIsHeldByOneOpenFileAtATime) {
  ScratchDirectory scratch;
  const RootedPath lock{scratch.path(), "state/lock"};
  // The scratch directory starts without state, so the lock's parent is made before the lock file
  // is opened.
  ASSERT_FALSE(MakeDirectoriesBelow(lock.Parent()));
  File first;
  File second;
  ASSERT_FALSE(OpenLockFile(lock, &first));
  // Opening does not lock: both opens succeed, and the two files compete only in LockFile. As both
  // belong to this process, the lock must go with the open file; one owned by the process, like a
  // POSIX fcntl record lock, would let the second through.
  ASSERT_FALSE(OpenLockFile(lock, &second));
  EXPECT_FALSE(LockFile(first, LockWait::kDoNotWait));
  EXPECT_EQ(LockFile(second, LockWait::kDoNotWait).kind(), ErrorKind::kBusy);
  // Closing the file is what gives up the lock; there is no separate unlocking step.
  first.Close();
  EXPECT_FALSE(LockFile(second, LockWait::kDoNotWait));
}

}  // namespace
}  // namespace prg2zarvo
