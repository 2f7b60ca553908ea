/*
 * Checks which names count as temporary files and what a sweep for abandoned ones removes. The
 * main test fills a scratch directory with leftovers and lookalikes, keeps one temporary file
 * open, sweeps, and compares the listings from before and after. The open file must then still
 * commit to its target.
 */
#include "platform/temporary_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::ListTree;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// Six letters or digits must follow the prefix, whose case matters. The name starting with x has
// the right length, 1 + 15 + 5 = 21, but the wrong start.
TEST(TemporaryFileNames, OnlyThePrefixAndSixCharacters) {
  const struct {
    const char* name;
    bool temporary;
  } kCases[] = {
      {".prg2zarvo-tmp-Ab09Zz", true},   {".prg2zarvo-tmp-abc12", false},
      {".prg2zarvo-tmp-abc1234", false}, {".prg2zarvo-tmp-abc-12", false},
      {".PRG2ZARVO-TMP-abc123", false},  {"x.prg2zarvo-tmp-abc12", false},
      {".prg2zarvo-tmp-", false},        {"X.pgm", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsTemporaryFileName(c.name), c.temporary) << c.name;
}

// A sweep removes the temporary files nobody holds, read-only ones too, and
// leaves the one this process is writing, whatever else is named like one,
// and every other file.
TEST(TemporaryFile, ASweepRemovesOnlyTheFilesNoProcessHolds) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path(".prg2zarvo-tmp-Left01"), "half an out");
  WriteTree(scratch.Path(".prg2zarvo-tmp-Left02"), "a whole output\r\n");
  {
    File read_only;
    // These calls return an error that tests true on failure, so ASSERT_FALSE demands success.
    ASSERT_FALSE(OpenFile(scratch.Path(".prg2zarvo-tmp-Left02"), FileAccess::kRead, &read_only));
    ASSERT_FALSE(read_only.SetPermissions(0444));
  }
  // "short" has five characters, one too few for a temporary name.
  WriteTree(scratch.Path(".prg2zarvo-tmp-short"), "not ours");
  WriteTree(scratch.Path("X.pgm"), "an output\r\n");
  // The name fits, but a directory is not swept.
  ASSERT_FALSE(MakeDirectories(scratch.Path(".prg2zarvo-tmp-Dir123")));
#ifndef _WIN32
  WriteTree(scratch.Path("elsewhere/kept.txt"), "kept");
  // The link's target is relative to the scratch directory. Both the link and the file it leads to
  // must survive.
  ASSERT_EQ(::symlink("elsewhere/kept.txt", scratch.Path(".prg2zarvo-tmp-Link01").c_str()), 0);
#endif
  TemporaryFile live;
  ASSERT_FALSE(live.Create(scratch.Path("Y.pgm")));
  ASSERT_TRUE(live.file().Write("new", 3));
  // Listed after live is created, so its temporary name is among those expected to remain.
  const std::vector<std::string> before = ListTree(scratch.path());

  std::size_t removed = 0;
  ASSERT_FALSE(RemoveAbandonedTemporaryFiles({scratch.path(), ""}, &removed));
  EXPECT_EQ(removed, 2u);
  std::vector<std::string> expected;
  for (const std::string& name : before) {
    if (name != ".prg2zarvo-tmp-Left01" && name != ".prg2zarvo-tmp-Left02") {
      expected.push_back(name);
    }
  }
  EXPECT_EQ(ListTree(scratch.path()), expected);
#ifndef _WIN32
  EXPECT_EQ(Contents(scratch.Path("elsewhere/kept.txt")), "kept");
#endif

  // The file held goes on to replace its target.
  ASSERT_FALSE(live.Commit(0644));
  EXPECT_EQ(Contents(scratch.Path("Y.pgm")), "new");
  // The count starts afresh with each sweep instead of adding to the earlier 2.
  ASSERT_FALSE(RemoveAbandonedTemporaryFiles({scratch.path(), ""}, &removed));
  EXPECT_EQ(removed, 0u);
}

TEST(TemporaryFile, ASweepOfADirectoryThatIsNotThereFails) {
  ScratchDirectory scratch;
  // Starting at 7 shows that a failed sweep sets the count to 0 too.
  std::size_t removed = 7;
  EXPECT_TRUE(RemoveAbandonedTemporaryFiles({scratch.path(), "missing"}, &removed));
  EXPECT_EQ(removed, 0u);
}

}  // namespace
}  // namespace prg2zarvo
