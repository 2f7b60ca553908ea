// Merging over an edited output whose editor added a byte-order mark: the
// mark is no edit of its first line.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

TEST(MergingMarks, AByteOrderMarkAnEditorAddedIsSetAsideAndKept) {
  ScratchDirectory scratch;
  const std::string middle = "? 'b'\r\n? 'c'\r\n? 'd'\r\n";
  WriteTree(scratch.Path("M.prg"), "? 'a'\r\n" + middle + "PACK\r\n");
  RunResult run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Saved by an editor that adds the mark, with the warning line done; the
  // source changes the first line.
  WriteTree(scratch.Path("M.pgm"), "\xEF\xBB\xBF? 'a'\r\n" + middle + "* packed elsewhere\r\n");
  WriteTree(scratch.Path("M.prg"), "? 'A'\r\n" + middle + "PACK\r\n");
  run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("1 merged, 0 conflicts"), std::string::npos) << run.err;
  EXPECT_EQ(Contents(scratch.Path("M.pgm")),
            "\xEF\xBB\xBF? 'A'\r\n" + middle + "* packed elsewhere\r\n");

  // A source that gains the mark: the edited output, which has none, gets it.
  WriteTree(scratch.Path("N.prg"), "? 'a'\r\n" + middle + "PACK\r\n");
  ASSERT_EQ(RunPrg2zarvo({"-q", "N.prg"}, scratch.path()).exit_status, 0);
  WriteTree(scratch.Path("N.pgm"), "? 'a'\r\n" + middle + "* packed elsewhere\r\n");
  WriteTree(scratch.Path("N.prg"), "\xEF\xBB\xBF? 'A'\r\n" + middle + "PACK\r\n");
  run = RunPrg2zarvo({"-q", "N.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("N.pgm")),
            "\xEF\xBB\xBF? 'A'\r\n" + middle + "* packed elsewhere\r\n");
}

}  // namespace
}  // namespace prg2zarvo
