// Paths below a root: reached one directory at a time, never through a
// symbolic link below the root; state files and locks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/temporary_file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// root/dir/file, root/dir/link -> file, root/up -> dir (a link to a
// directory), root/dangling -> nowhere, root/fifo.
class BelowRoot : public ::testing::Test {
 protected:
  // WriteTree also makes root and dir on the way to the file, so it has to come before the links.
  // The link texts are relative to the directory each link lies in: "file" in root/dir means
  // root/dir/file.
  void SetUp() override {
    WriteTree(scratch_.Path("root/dir/file"), "bytes");
    ASSERT_EQ(::symlink("file", scratch_.Path("root/dir/link").c_str()), 0);
    ASSERT_EQ(::symlink("dir", scratch_.Path("root/up").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", scratch_.Path("root/dangling").c_str()), 0);
    // A blocking open of a FIFO for reading waits for a writer, and none ever comes here, so code
    // that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(scratch_.Path("root/fifo").c_str(), 0666), 0);
  }
  RootedPath Below(const std::string& relative) const { return {scratch_.Path("root"), relative}; }

  // GoogleTest builds a new fixture for each test, so a test may change the tree without upsetting
  // the others.
  ScratchDirectory scratch_;
};

TEST_F(BelowRoot, NoLinkIsFollowedButTheLastWhenAsked) {
  // `expected` is the result of opening; that of describing is derived from it in the loop.
  // up/file fails even with kFollow because the link is not the last component. A row that pairs
  // kSymbolicLink with kNotFollowed must end in the link itself, or the derived value would be
  // wrong.
  const struct {
    const char* relative;
    Links last;
    ErrorKind expected;
  } kCases[] = {
      {"dir/file", Links::kNotFollowed, ErrorKind::kNone},
      {"dir/link", Links::kFollow, ErrorKind::kNone},
      {"dir/link", Links::kNotFollowed, ErrorKind::kSymbolicLink},
      {"up/file", Links::kFollow, ErrorKind::kSymbolicLink},
      {"dangling", Links::kNotFollowed, ErrorKind::kSymbolicLink},
      {"dangling", Links::kFollow, ErrorKind::kNotFound},
      {"dir/file/x", Links::kFollow, ErrorKind::kPathNotFound},
      {"none/file", Links::kFollow, ErrorKind::kNotFound},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.relative);
    File file;
    EXPECT_EQ(OpenFileBelow(Below(c.relative), FileAccess::kRead, c.last, &file).kind(),
              c.expected);
    FileInfo info;
    // For dir/link not followed, opening gives kSymbolicLink but describing gives kNone. For
    // up/file both give kSymbolicLink, as the link stands in the way of what is to be described.
    const ErrorKind described = PathInfoBelow(Below(c.relative), c.last, &info).kind();
    // Described without following, a link is itself, not a failure.
    EXPECT_EQ(described, c.expected == ErrorKind::kSymbolicLink && c.last == Links::kNotFollowed
                             ? ErrorKind::kNone
                             : c.expected);
  }
  // The root itself is followed, as it was named.
  File file;
  // root/up leads to dir, so this opens dir/file; kNotFollowed applies to the path below the root
  // only.
  EXPECT_FALSE(OpenFileBelow({scratch_.Path("root/up"), "file"}, FileAccess::kRead,
                             Links::kNotFollowed, &file));
}

TEST_F(BelowRoot, DirectoriesAreMadeAndTemporaryFilesRenamedOnlyBelowTheRoot) {
  // Neither new nor deeper exists yet, so one call has to make both levels.
  EXPECT_FALSE(MakeDirectoriesBelow(Below("dir/new/deeper")));
  struct stat st;
  EXPECT_EQ(::stat(scratch_.Path("root/dir/new/deeper").c_str(), &st), 0);
  // The link is refused although it leads to a directory that is itself below the root.
  EXPECT_EQ(MakeDirectoriesBelow(Below("up/new")).kind(), ErrorKind::kSymbolicLink);

  // One object serves for both attempts: a Create that failed must leave it fit for another.
  TemporaryFile temporary;
  EXPECT_EQ(temporary.Create(Below("up/out")).kind(), ErrorKind::kSymbolicLink);
  // A link in the target's place is replaced, not written through.
  ASSERT_FALSE(temporary.Create(Below("dir/link")));
  ASSERT_TRUE(temporary.file().Write("new", 3));
  ASSERT_FALSE(temporary.Commit(0644, Durability::kRenameOnly));
  EXPECT_EQ(ReadFile(scratch_.Path("root/dir/file")), "bytes");
  EXPECT_EQ(ReadFile(scratch_.Path("root/dir/link")), "new");
  // lstat looks at the name itself. With stat, a link still in place would be followed to a
  // regular file and the check would pass wrongly.
  ASSERT_EQ(::lstat(scratch_.Path("root/dir/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(BelowRoot, StateFilesAreRegularFilesReadToABound) {
  std::string text;
  // "bytes" is five bytes long, so it just fits a bound of 5 and exceeds one of 4.
  EXPECT_FALSE(ReadStateFile(Below("dir/file"), 5, &text));
  EXPECT_EQ(text, "bytes");
  EXPECT_EQ(ReadStateFile(Below("dir/file"), 4, &text).kind(), ErrorKind::kTooLarge);
  EXPECT_EQ(ReadStateFile(Below("fifo"), 5, &text).kind(), ErrorKind::kNotRegularFile);
  // The link leads to a regular file within the bound, so being a link is the sole ground for
  // refusing it.
  EXPECT_EQ(ReadStateFile(Below("dir/link"), 5, &text).kind(), ErrorKind::kSymbolicLink);
  EXPECT_EQ(ReadStateFile(Below("dir"), 5, &text).kind(), ErrorKind::kIsDirectory);
}

TEST_F(BelowRoot, ALockIsHeldByOneOpenFileAtATime) {
  File first;
  File second;
  // The first open has to create dir/lock, which SetUp does not make; the second finds it there.
  ASSERT_FALSE(OpenLockFile(Below("dir/lock"), &first));
  ASSERT_FALSE(OpenLockFile(Below("dir/lock"), &second));
  EXPECT_FALSE(LockFile(first, LockWait::kDoNotWait));
  // With kDoNotWait a held lock comes back as kBusy; waiting would block for good, since this same
  // thread holds the first lock.
  EXPECT_EQ(LockFile(second, LockWait::kDoNotWait).kind(), ErrorKind::kBusy);
  first.Close();
  EXPECT_FALSE(LockFile(second, LockWait::kDoNotWait));
  File fifo;
  // What is opened as a lock must be a regular file reached without a link, even when the link's
  // target would do.
  EXPECT_EQ(OpenLockFile(Below("fifo"), &fifo).kind(), ErrorKind::kNotRegularFile);
  EXPECT_EQ(OpenLockFile(Below("dir/link"), &fifo).kind(), ErrorKind::kSymbolicLink);
}

}  // namespace
}  // namespace prg2zarvo
