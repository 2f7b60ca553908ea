// Paths below a root: reached one directory at a time, never through a
// symbolic link below the root; state files and locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/temporary_file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ReadFile;
using test_support::ScratchDirectory;

// Makes, in the directory `at`, dir/file, dir/link -> file, up -> dir (a
// link to a directory), dangling -> nowhere and fifo; reached by
// descriptor, so that it works however deep `at` lies.
void MakeLinkedFiles(int at) {
  ASSERT_EQ(::mkdirat(at, "dir", 0777), 0);
  const int file = ::openat(at, "dir/file", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "bytes", 5), 5);
  ::close(file);
  ASSERT_EQ(::symlinkat("file", at, "dir/link"), 0);
  ASSERT_EQ(::symlinkat("dir", at, "up"), 0);
  ASSERT_EQ(::symlinkat("nowhere", at, "dangling"), 0);
  ASSERT_EQ(::mkfifoat(at, "fifo", 0666), 0);
}

// The linked files in root, and again below root/deep, in a directory
// deeper than a path the system takes whole.
class BelowRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(scratch_.Path("root").c_str(), 0777), 0);
    int at = ::open(scratch_.Path("root").c_str(), O_RDONLY | O_DIRECTORY);
    MakeLinkedFiles(at);
    for (int i = 0; i < 22; ++i) {
      const std::string name = i == 0 ? "deep" : std::string(200, 'd');
      if (i > 0) deep_ += "/";
      deep_ += name;
      ASSERT_EQ(::mkdirat(at, name.c_str(), 0777), 0);
      const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(at);
      at = next;
    }
    ASSERT_GT(deep_.size(), static_cast<std::size_t>(PATH_MAX));
    MakeLinkedFiles(at);
    ::close(at);
  }
  RootedPath Below(const std::string& relative) const { return {scratch_.Path("root"), relative}; }

  ScratchDirectory scratch_;
  // Below root, where the linked files are made again.
  std::string deep_;
};

TEST_F(BelowRoot, NoLinkIsFollowedButTheLastWhenAsked) {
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
  // Too deep for one call, the path is walked one directory at a time.
  for (const std::string& prefix : {std::string(), deep_ + "/"}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE((prefix.empty() ? "" : "deep/.../") + std::string(c.relative));
      const RootedPath path = Below(prefix + c.relative);
      File file;
      EXPECT_EQ(OpenFileBelow(path, FileAccess::kRead, c.last, &file).kind(), c.expected);
      FileInfo info;
      const ErrorKind described = PathInfoBelow(path, c.last, &info).kind();
      // Described without following, a link is itself, not a failure.
      EXPECT_EQ(described, c.expected == ErrorKind::kSymbolicLink && c.last == Links::kNotFollowed
                               ? ErrorKind::kNone
                               : c.expected);
    }
  }
  // The root itself is followed, as it was named.
  File file;
  EXPECT_FALSE(OpenFileBelow({scratch_.Path("root/up"), "file"}, FileAccess::kRead,
                             Links::kNotFollowed, &file));
}

TEST_F(BelowRoot, DirectoriesAreMadeAndTemporaryFilesRenamedOnlyBelowTheRoot) {
  EXPECT_FALSE(MakeDirectoriesBelow(Below("dir/new/deeper")));
  struct stat st;
  EXPECT_EQ(::stat(scratch_.Path("root/dir/new/deeper").c_str(), &st), 0);
  EXPECT_EQ(MakeDirectoriesBelow(Below("up/new")).kind(), ErrorKind::kSymbolicLink);
  EXPECT_EQ(MakeDirectoriesBelow(Below(deep_ + "/up/new")).kind(), ErrorKind::kSymbolicLink);

  TemporaryFile temporary;
  EXPECT_EQ(temporary.Create(Below("up/out")).kind(), ErrorKind::kSymbolicLink);
  EXPECT_EQ(temporary.Create(Below(deep_ + "/up/out")).kind(), ErrorKind::kSymbolicLink);
  // A link in the target's place is replaced, not written through.
  ASSERT_FALSE(temporary.Create(Below("dir/link")));
  ASSERT_TRUE(temporary.file().Write("new", 3));
  ASSERT_FALSE(temporary.Commit(0644, Durability::kRenameOnly));
  EXPECT_EQ(ReadFile(scratch_.Path("root/dir/file")), "bytes");
  EXPECT_EQ(ReadFile(scratch_.Path("root/dir/link")), "new");
  ASSERT_EQ(::lstat(scratch_.Path("root/dir/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(BelowRoot, StateFilesAreRegularFilesReadToABound) {
  std::string text;
  EXPECT_FALSE(ReadStateFile(Below("dir/file"), 5, &text));
  EXPECT_EQ(text, "bytes");
  EXPECT_EQ(ReadStateFile(Below("dir/file"), 4, &text).kind(), ErrorKind::kTooLarge);
  EXPECT_EQ(ReadStateFile(Below("fifo"), 5, &text).kind(), ErrorKind::kNotRegularFile);
  EXPECT_EQ(ReadStateFile(Below("dir/link"), 5, &text).kind(), ErrorKind::kSymbolicLink);
  EXPECT_EQ(ReadStateFile(Below("dir"), 5, &text).kind(), ErrorKind::kIsDirectory);
}

TEST_F(BelowRoot, ALockIsHeldByOneOpenFileAtATime) {
  File first;
  File second;
  ASSERT_FALSE(OpenLockFile(Below("dir/lock"), &first));
  ASSERT_FALSE(OpenLockFile(Below("dir/lock"), &second));
  EXPECT_FALSE(LockFile(first, LockWait::kDoNotWait));
  EXPECT_EQ(LockFile(second, LockWait::kDoNotWait).kind(), ErrorKind::kBusy);
  first.Close();
  EXPECT_FALSE(LockFile(second, LockWait::kDoNotWait));
  File fifo;
  EXPECT_EQ(OpenLockFile(Below("fifo"), &fifo).kind(), ErrorKind::kNotRegularFile);
  EXPECT_EQ(OpenLockFile(Below("dir/link"), &fifo).kind(), ErrorKind::kSymbolicLink);
}

}  // namespace
}  // namespace prg2zarvo
