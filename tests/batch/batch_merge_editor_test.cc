// Merging over outputs an editor saved its own way, through the real binary:
// line ends and the last line's end changed in the whole file are no edit of
// every line; an output re-saved in UTF-8 merges as text; the diff3 conflict
// style shows the base between the markers.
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

// A source in cp866 whose output an editor re-saved in UTF-8: with the
// source's code page known, merged as text and written back in UTF-8;
// without it, refused with the reason, the output as it was.
TEST(MergingEditorSaves, AnOutputReSavedInUtf8MergesInItsEncoding) {
  const std::string cp866 = "\x8F\xE0\xA8";             // При
  const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8";  // the same in UTF-8
  const struct {
    const char* name;
    std::vector<std::string> options;
    int exit_status;
    bool merged;
  } kCases[] = {
      {"code page known", {"--encoding=cp866"}, 0, true},
      {"code page not known", {}, 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    WriteTree(scratch.Path("M.prg"), "? '" + cp866 + "'\r\n" + kMiddle + "PACK\r\n");
    std::vector<std::string> args = c.options;
    args.insert(args.begin(), "-q");
    args.push_back("M.prg");
    RunResult run = RunPrg2zarvo(args, scratch.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string edited = "? '" + utf8 + "'\r\n" + kMiddle + "* " + utf8 + " packed\r\n";
    WriteTree(scratch.Path("M.pgm"), edited);
    WriteTree(scratch.Path("M.prg"), "? '" + cp866 + "' + 'x'\r\n" + kMiddle + "PACK\r\n");
    run = RunPrg2zarvo(args, scratch.path());
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    if (c.merged) {
      EXPECT_NE(run.err.find("1 merged, 0 conflicts"), std::string::npos) << run.err;
      EXPECT_EQ(Contents(scratch.Path("M.pgm")),
                "? '" + utf8 + "' + 'x'\r\n" + kMiddle + "* " + utf8 + " packed\r\n");
      EXPECT_EQ(Contents(scratch.Path("M.pgm.~1~")), edited);
    } else {
      EXPECT_NE(run.err.find("prg2zarvo: M.pgm: not merged with the new conversion: the edited "
                             "file is in UTF-8 and the text prg2zarvo wrote is not, and the code "
                             "page of its source is not known: --encoding or encoding in "
                             "prg2zarvo.toml names it (--force overwrites it)\n"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(Contents(scratch.Path("M.pgm")), edited);
      EXPECT_FALSE(PathExists(scratch.Path("M.pgm.~1~")));
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
