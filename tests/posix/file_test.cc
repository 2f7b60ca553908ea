#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/temporary_file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;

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

TEST(Files, ReadSmallFileKeepsToItsBound) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("ten"), "0123456789"));
  std::string text;
  EXPECT_FALSE(ReadSmallFile(scratch.Path("ten"), 10, &text));
  EXPECT_EQ(text, "0123456789");
  EXPECT_EQ(ReadSmallFile(scratch.Path("ten"), 9, &text).kind(), ErrorKind::kTooLarge);
  EXPECT_EQ(ReadSmallFile(scratch.Path("none"), 9, &text).kind(), ErrorKind::kNotFound);
  EXPECT_EQ(ReadSmallFile(scratch.path(), 9, &text).kind(), ErrorKind::kIsDirectory);
}

TEST(Files, OneFileHasOneIdWhateverTheName) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("a"), "x"));
  ASSERT_TRUE(WriteFile(scratch.Path("b"), "x"));
  ASSERT_EQ(::link(scratch.Path("a").c_str(), scratch.Path("hard").c_str()), 0);
  ASSERT_EQ(::symlink("a", scratch.Path("soft").c_str()), 0);
  auto id_of = [&](const std::string& name) {
    FileInfo info;
    EXPECT_FALSE(PathInfo(scratch.Path(name), Links::kFollow, &info));
    return info.id;
  };
  EXPECT_EQ(id_of("hard"), id_of("a"));
  EXPECT_EQ(id_of("soft"), id_of("a"));
  EXPECT_NE(id_of("b"), id_of("a"));
  File file;
  ASSERT_FALSE(OpenFile(scratch.Path("soft"), FileAccess::kRead, &file));
  FileInfo info;
  ASSERT_FALSE(file.Info(&info));
  EXPECT_EQ(info.id, id_of("a"));
  EXPECT_EQ(info.kind, FileKind::kRegular);
  ASSERT_FALSE(PathInfo(scratch.Path("soft"), Links::kNotFollowed, &info));
  EXPECT_EQ(info.kind, FileKind::kSymbolicLink);
}

TEST(TemporaryFile, ReplacesItsTargetOnlyWhenCommitted) {
  ScratchDirectory scratch;
  const std::string target = scratch.Path("x.pgm");
  ASSERT_TRUE(WriteFile(target, "old"));
  {
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("new", 3));
    const std::vector<std::string> names = Names(scratch.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".prg2zarvo-tmp-", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), 21u) << names[0];
    EXPECT_EQ(ReadFile(target), "old");
    ASSERT_FALSE(temporary.Commit(0640));
  }
  EXPECT_EQ(ReadFile(target), "new");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"x.pgm"});

  // Discarded, or dropped before its commit, it leaves the target as it was.
  for (bool discard : {true, false}) {
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("lost", 4));
    if (discard) temporary.Discard();
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"x.pgm"});
}

}  // namespace
}  // namespace prg2zarvo
