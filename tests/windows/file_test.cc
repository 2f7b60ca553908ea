// Files over Win32: which file a path reaches, atomic replacement, the
// read-only attribute as permissions, locks, paths past MAX_PATH, and
// reparse points never followed below a root.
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

using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;
using test_support::WriteTree;

// Test paths are UTF-8; u8path decodes them as such, so the wide Win32 calls get the right name
// whatever the code page of the process.
std::wstring Wide(const std::string& path) { return std::filesystem::u8path(path).wstring(); }

// The entry names of a directory, sorted so that callers can compare them without relying on the
// listing order. The file calls return an error that tests true on failure, hence EXPECT_FALSE for
// success. A failure here is recorded without stopping the caller, which may then see an empty
// list.
std::vector<std::string> Names(const std::string& directory) {
  File opened;
  EXPECT_FALSE(OpenFile(directory, FileAccess::kDirectory, &opened));
  std::vector<DirectoryEntry> entries;
  EXPECT_FALSE(ListDirectory(opened, &entries));
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WindowsFiles, OneFileHasOneIdWhateverTheName) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("a"), "x"));
  ASSERT_TRUE(WriteFile(scratch.Path("b"), "x"));
  // The hard link gives the file of "a" a second name, while "b" has equal bytes but is a file of
  // its own. Ids must therefore follow the file, neither its name nor its contents.
  ASSERT_TRUE(::CreateHardLinkW(Wide(scratch.Path("hard")).c_str(), Wide(scratch.Path("a")).c_str(),
                                nullptr));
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
  // Backslashes name the same file.
  std::string backslashed = scratch.Path("a");
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  ASSERT_FALSE(PathInfo(backslashed, Links::kFollow, &hard));
  EXPECT_EQ(a.id, hard.id);
  std::string text;
  // The limit of 0 is below the one byte in the file, and the read reports that instead of
  // returning a shortened text. The next two cases keep a missing file apart from a missing folder
  // on the way to it.
  EXPECT_EQ(ReadSmallFile(scratch.Path("a"), 0, &text).kind(), ErrorKind::kTooLarge);
  EXPECT_EQ(ReadSmallFile(scratch.Path("none"), 9, &text).kind(), ErrorKind::kNotFound);
  EXPECT_EQ(ReadSmallFile(scratch.Path("none/a"), 9, &text).kind(), ErrorKind::kPathNotFound);
  EXPECT_EQ(ReadSmallFile(scratch.path(), 9, &text).kind(), ErrorKind::kIsDirectory);
}

TEST(WindowsFiles, TemporaryFileReplacesItsTargetOnlyWhenCommitted) {
  ScratchDirectory scratch;
  const std::string target = scratch.Path("x.pgm");
  ASSERT_TRUE(WriteFile(target, "old"));
  {
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("new", 3));
    // Before the commit the directory holds both the target and the temporary file. The temporary
    // name starts with a period, which sorts before "x", so it is names[0].
    const std::vector<std::string> names = Names(scratch.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".prg2zarvo-tmp-", 0), 0u) << names[0];
    EXPECT_EQ(ReadFile(target), "old");
    // Without write bits the file is read-only.
    ASSERT_FALSE(temporary.Commit(0444));
  }
  EXPECT_EQ(ReadFile(target), "new");
  FileInfo info;
  ASSERT_FALSE(PathInfo(target, Links::kFollow, &info));
  EXPECT_EQ(info.permissions & 0222, 0u);
  EXPECT_NE(::GetFileAttributesW(Wide(target).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ::SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
  // The read-only attribute set by the commit has just been cleared, so this replacement meets an
  // ordinary file.
  EXPECT_FALSE(ReplaceFileAtomically(target, "newer", 0666));
  EXPECT_EQ(ReadFile(target), "newer");
  // Two ways to give up a temporary file: an explicit Discard, and leaving the scope with neither
  // Discard nor Commit. Both must leave the target's bytes alone and no temporary name behind.
  for (bool discard : {true, false}) {
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("lost", 4));
    if (discard) temporary.Discard();
  }
  EXPECT_EQ(ReadFile(target), "newer");
  EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"x.pgm"});
}

TEST(WindowsFiles, ALockIsHeldByOneOpenFileAtATime) {
  ScratchDirectory scratch;
  const RootedPath lock{scratch.path(), "state/lock"};
  // The folder of the lock file has to exist before the lock file is opened.
  ASSERT_FALSE(MakeDirectoriesBelow(lock.Parent()));
  File first;
  File second;
  ASSERT_FALSE(OpenLockFile(lock, &first));
  ASSERT_FALSE(OpenLockFile(lock, &second));
  EXPECT_FALSE(LockFile(first, LockWait::kDoNotWait));
  // Both files are open in this same process, so the lock belongs to the open file and not to the
  // process. Without waiting, the second attempt reports busy at once.
  EXPECT_EQ(LockFile(second, LockWait::kDoNotWait).kind(), ErrorKind::kBusy);
  // Closing the first file gives up its lock, and the second, open all along, can then take it.
  first.Close();
  EXPECT_FALSE(LockFile(second, LockWait::kDoNotWait));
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
