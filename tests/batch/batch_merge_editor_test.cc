// Merging over outputs an editor saved its own way, through the real binary:
// line ends and the last line's end changed in the whole file are no edit of
// every line; the diff3 conflict style shows the base between the markers.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::PathExists;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

constexpr char kMiddle[] = "? 'b'\r\n? 'c'\r\n? 'd'\r\n? 'e'\r\n";

// A CR LF output saved with LF by an editor, its warning line done, while the
// source's first line changed: merged cleanly, and it stays LF.
TEST(MergingEditorSaves, AnOutputSavedWithOtherLineEndsMergesCleanly) {
  const struct {
    const char* name;
    std::string edited_tail;  // the edited output behind its first line
    std::string merged_tail;
  } kCases[] = {
      {"LF throughout", "? 'b'\n? 'c'\n? 'd'\n? 'e'\n* packed elsewhere\n",
       "? 'b'\n? 'c'\n? 'd'\n? 'e'\n* packed elsewhere\n"},
      {"LF, the last line without its end", "? 'b'\n? 'c'\n? 'd'\n? 'e'\n* packed elsewhere",
       "? 'b'\n? 'c'\n? 'd'\n? 'e'\n* packed elsewhere"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    WriteTree(scratch.Path("M.prg"), std::string("? 'a'\r\n") + kMiddle + "PACK\r\n");
    RunResult run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string edited = "? 'a'\n" + c.edited_tail;
    WriteTree(scratch.Path("M.pgm"), edited);
    WriteTree(scratch.Path("M.prg"), std::string("? 'A'\r\n") + kMiddle + "PACK\r\n");
    run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("1 merged, 0 conflicts"), std::string::npos) << run.err;
    EXPECT_EQ(Contents(scratch.Path("M.pgm")), "? 'A'\n" + c.merged_tail);
    EXPECT_EQ(Contents(scratch.Path("M.pgm.~1~")), edited);
    // Converted again unchanged, the merged output is kept as it is.
    run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(Contents(scratch.Path("M.pgm")), "? 'A'\n" + c.merged_tail);
    EXPECT_FALSE(PathExists(scratch.Path("M.pgm.~2~")));
  }
}

// conflict-style = "diff3" in the configuration, per path, or on the command
// line shows the base's lines between "|||||||" and "=======", and the
// conflict is recorded and reported like any other.
TEST(MergingEditorSaves, Diff3ConflictStyleShowsTheBase) {
  const struct {
    const char* name;
    std::string configuration;
    std::vector<std::string> options;
    bool diff3;
  } kCases[] = {
      {"default", "", {}, false},
      {"configuration", "conflict-style = \"diff3\"\n", {}, true},
      {"per path", "[per-path.\"*.prg\"]\nconflict-style = \"diff3\"\n", {}, true},
      {"command line", "", {"--conflict-style=diff3"}, true},
      {"command line over the configuration",
       "conflict-style = \"diff3\"\n",
       {"--conflict-style=merge"},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    if (!c.configuration.empty()) WriteTree(scratch.Path("prg2zarvo.toml"), c.configuration);
    WriteTree(scratch.Path("M.prg"), std::string("? 'a'\r\n") + kMiddle);
    std::vector<std::string> args = c.options;
    args.insert(args.begin(), "-q");
    args.push_back("M.prg");
    RunResult run = RunPrg2zarvo(args, scratch.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    WriteTree(scratch.Path("M.pgm"), std::string("? 'a' && by hand\r\n") + kMiddle);
    WriteTree(scratch.Path("M.prg"), std::string("? 'A'\r\n") + kMiddle);
    run = RunPrg2zarvo(args, scratch.path());
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_NE(run.err.find("M.pgm:1:1: error: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0 merged, 1 conflict"), std::string::npos) << run.err;
    const std::string base = c.diff3 ? "||||||| base of M.pgm\r\n? 'a'\r\n" : "";
    EXPECT_EQ(Contents(scratch.Path("M.pgm")),
              "<<<<<<< edited M.pgm\r\n? 'a' && by hand\r\n" + base +
                  "=======\r\n? 'A'\r\n>>>>>>> converted from M.prg\r\n" + kMiddle);
    // Still a conflict on the next run, until resolved.
    run = RunPrg2zarvo(args, scratch.path());
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_NE(run.err.find("0 merged, 1 conflict"), std::string::npos) << run.err;
  }
}

TEST(MergingEditorSaves, AnUnknownConflictStyleIsRefused) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("M.prg"), "? 'a'\r\n");
  RunResult run = RunPrg2zarvo({"--conflict-style=zdiff3", "M.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.err.find("invalid conflict style 'zdiff3' (merge or diff3)"), std::string::npos)
      << run.err;
  WriteTree(scratch.Path("prg2zarvo.toml"), "conflict-style = \"zdiff3\"\n");
  run = RunPrg2zarvo({"M.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.err.find("'conflict-style' must be \"merge\" or \"diff3\""), std::string::npos)
      << run.err;
  EXPECT_FALSE(PathExists(scratch.Path("M.pgm")));
}

}  // namespace
}  // namespace prg2zarvo
