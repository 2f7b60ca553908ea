// What Win32 files do beyond the contract every platform keeps (see
// tests/platform/file_contract_test.cc): backslashes, the read-only
// attribute as permissions, a directory in a lock file's place, paths past
// MAX_PATH, and reparse points never followed below a root.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ListedNames;
using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;
using test_support::WriteTree;

// Test paths are UTF-8; u8path decodes them as such, so the wide Win32 calls get the right name
// whatever the code page of the process.
std::wstring Wide(const std::string& path) { return std::filesystem::u8path(path).wstring(); }

// Beyond the contract (tests/platform/file_contract_test.cc): backslashes,
// and a directory missing on the way.
TEST(WindowsFiles, BackslashesNameTheSameFile) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("a"), "x"));
  FileInfo a, backslashed;
  ASSERT_FALSE(PathInfo(scratch.Path("a"), Links::kFollow, &a));
  std::string path = scratch.Path("a");
  std::replace(path.begin(), path.end(), '/', '\\');
  ASSERT_FALSE(PathInfo(path, Links::kFollow, &backslashed));
  EXPECT_EQ(a.id, backslashed.id);
  std::string text;
  EXPECT_EQ(ReadSmallFile(scratch.Path("none/a"), 9, &text).kind(), ErrorKind::kPathNotFound);
}

// Without write bits a committed file is read-only, and the attribute is
// what tells.
TEST(WindowsFiles, ACommittedFileWithoutWriteBitsIsReadOnly) {
  ScratchDirectory scratch;
  const std::string target = scratch.Path("x.pgm");
  ASSERT_TRUE(WriteFile(target, "old"));
  {
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("new", 3));
    ASSERT_FALSE(temporary.Commit(0444));
  }
  EXPECT_EQ(ReadFile(target), "new");
  FileInfo info;
  ASSERT_FALSE(PathInfo(target, Links::kFollow, &info));
  EXPECT_EQ(info.permissions & 0222, 0u);
  EXPECT_NE(::GetFileAttributesW(Wide(target).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ::SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(ReplaceFileAtomically(target, "newer", 0666));
  EXPECT_EQ(ReadFile(target), "newer");
  EXPECT_EQ(ListedNames(scratch.path()), std::vector<std::string>{"x.pgm"});
}

// A directory in the lock file's place is refused as what is no regular
// file (the rest of a lock is the contract's).
TEST(WindowsFiles, ADirectoryIsNoLockFile) {
  ScratchDirectory scratch;
  ASSERT_FALSE(MakeDirectoriesBelow({scratch.path(), "state"}));
  File directory;
  EXPECT_EQ(OpenLockFile({scratch.path(), "state"}, &directory).kind(), ErrorKind::kNotRegularFile);
}

// A tree far deeper than MAX_PATH characters is made, written, listed and
// read through the same calls as a shallow one.
TEST(WindowsFiles, PathsLongerThanMaxPath) {
  ScratchDirectory scratch;
  std::string relative;
  // Twelve names of 40 characters, "a" to "l", joined by 11 slashes make 491 characters. The
  // scratch path has to add the rest to get past 520, twice the MAX_PATH of 260; the assertion
  // below confirms that it does.
  for (int level = 0; level < 12; ++level) {
    relative += (level > 0 ? "/" : "") + std::string(40, static_cast<char>('a' + level));
  }
  const RootedPath deep{scratch.path(), relative};
  ASSERT_GT(deep.Whole().size(), 2u * MAX_PATH);
  File made;
  ASSERT_FALSE(MakeDirectoriesBelow(deep, &made));
  // The name holds a two-byte UTF-8 letter, so the write, the listing and both reads also show
  // that names survive the conversion to wide characters and back.
  ASSERT_FALSE(ReplaceFileAtomically(deep.Below("F\xC3\x9C.prg"), "deep\r\n", 0666));
  File listed;
  ASSERT_FALSE(OpenFileBelow(deep, FileAccess::kDirectory, Links::kNotFollowed, &listed));
  std::vector<DirectoryEntry> entries;
  ASSERT_FALSE(ListDirectory(listed, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "F\xC3\x9C.prg");
  EXPECT_EQ(entries[0].info.kind, FileKind::kRegular);
  std::string text;
  ASSERT_FALSE(ReadStateFile(deep.Below("F\xC3\x9C.prg"), 100, &text));
  EXPECT_EQ(text, "deep\r\n");
  // The same file again, this time by one joined path instead of a root and a path below it.
  EXPECT_FALSE(ReadSmallFile(JoinPath(deep.Whole(), "F\xC3\x9C.prg"), 100, &text));
  EXPECT_EQ(ReadStateFile(deep, 100, &text).kind(), ErrorKind::kIsDirectory);
}

// Where the system lets a link be made, none below a root is followed.
TEST(WindowsFiles, NoReparsePointIsFollowedBelowTheRoot) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("root/dir/file"), "bytes");
  if (!::CreateSymbolicLinkW(
          Wide(scratch.Path("root/up")).c_str(), Wide(scratch.Path("root/dir")).c_str(),
          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "no symbolic link can be made here";
  }
  const RootedPath through{scratch.Path("root"), "up/file"};
  File file;
  // Wine makes links that nothing can be opened through.
  if (OpenFile(scratch.Path("root/up/file"), FileAccess::kRead, &file)) {
    GTEST_SKIP() << "a symbolic link made here cannot be followed";
  }
  // The link "up" is a folder in the middle of the path, and it is refused even though the caller
  // passes Links::kFollow.
  EXPECT_EQ(OpenFileBelow(through, FileAccess::kRead, Links::kFollow, &file).kind(),
            ErrorKind::kSymbolicLink);
  // The same file opens by its real folder, which shows that the link alone caused the refusal
  // above.
  EXPECT_FALSE(OpenFileBelow({scratch.Path("root"), "dir/file"}, FileAccess::kRead,
                             Links::kNotFollowed, &file));
}

}  // namespace
}  // namespace prg2zarvo
