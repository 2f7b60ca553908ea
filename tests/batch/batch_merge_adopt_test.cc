// Outputs prg2zarvo has no record of, through the real binary: a state folder
// lost (or never made) costs no edit. Such an output is adopted, its base the
// conversion of its source as it stands, so that later changes of the source
// merge into it; the state folder says with a .gitignore what a project
// commits of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/outside_tools.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::FindProgram;
using test_support::ListTree;
using test_support::PathExists;
using test_support::RunBinary;
using test_support::RunPrg2zarvo;
using test_support::RunRequest;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

constexpr char kMiddle[] = "? 'b'\r\n? 'c'\r\n? 'd'\r\n? 'e'\r\n";
constexpr char kAdopted[] =
    "prg2zarvo: M.pgm: kept as edited: prg2zarvo has no record of it, so the conversion of its "
    "source as it stands is taken for its base; changes of the source before this run are not "
    "merged into it\n";

TEST(AdoptingOutputs, ADeletedStateFolderLosesNoEditAndLaterChangesMerge) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("M.prg"), std::string("? 'a'\r\n") + kMiddle + "PACK\r\n");
  WriteTree(scratch.Path("U.prg"), "ZAP\r\n");
  RunResult run = RunPrg2zarvo({"-q", "."}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string edited = std::string("? 'a'\r\n") + kMiddle + "* packed elsewhere\r\n";
  WriteTree(scratch.Path("M.pgm"), edited);
  std::filesystem::remove_all(scratch.Path(".prg2zarvo"));

  // --status and a dry run say what a run would do, and write nothing.
  run = RunPrg2zarvo({"--status", "M.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_NE(run.err.find("prg2zarvo: M.pgm: no record of it: the next run adopts it, as "
                         "unchanged if it holds the conversion of its source, else kept as "
                         "edited\n"),
            std::string::npos)
      << run.err;
  run = RunPrg2zarvo({"-q", "-n", "M.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("prg2zarvo: M.pgm: would be kept as edited: "), std::string::npos)
      << run.err;
  EXPECT_FALSE(PathExists(scratch.Path(".prg2zarvo")));

  // The edited output stays byte for byte, no copy of it needed; the
  // untouched one is the conversion, recorded as unchanged.
  run = RunPrg2zarvo({"-q", "."}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find(kAdopted), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("0 converted, 1 unchanged, 1 edited, 0 merged, 0 conflicts"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Contents(scratch.Path("M.pgm")), edited);
  EXPECT_FALSE(PathExists(scratch.Path("M.pgm.~1~")));
  EXPECT_TRUE(PathExists(scratch.Path(".prg2zarvo/bases/M.pgm")));
  EXPECT_TRUE(PathExists(scratch.Path(".prg2zarvo/bases/U.pgm")));

  // Once adopted it is an edit like any other: no word on the next run.
  run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err.find("no record"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 edited"), std::string::npos) << run.err;

  // A change of the source far from the edit merges into it.
  WriteTree(scratch.Path("M.prg"), std::string("? 'A'\r\n") + kMiddle + "PACK\r\n");
  run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("1 merged, 0 conflicts"), std::string::npos) << run.err;
  EXPECT_EQ(Contents(scratch.Path("M.pgm")),
            std::string("? 'A'\r\n") + kMiddle + "* packed elsewhere\r\n");
  EXPECT_EQ(Contents(scratch.Path("M.pgm.~1~")), edited);
}

// The state folder's .gitignore leaves out the lock and the temporary files,
// so that a project commits the manifest and the bases; it is written when
// the folder is made, added to one that lacks it, and one a person wrote
// stays as it is.
TEST(AdoptingOutputs, TheStateFolderSaysWhatToCommit) {
  const std::string git = FindProgram("git");
  ScratchDirectory scratch;
  WriteTree(scratch.Path("M.prg"), "PACK\r\n");
  RunResult run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string ignore = Contents(scratch.Path(".prg2zarvo/.gitignore"));
  EXPECT_NE(ignore.find("\n/lock\n"), std::string::npos) << ignore;
  EXPECT_NE(ignore.find("\n.prg2zarvo-tmp-*\n"), std::string::npos) << ignore;

  std::filesystem::remove(scratch.Path(".prg2zarvo/.gitignore"));
  run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());  // nothing else to do
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path(".prg2zarvo/.gitignore")), ignore);

  if (!git.empty()) {
    // A temporary file a run was writing when git looked.
    WriteTree(scratch.Path(".prg2zarvo/bases/.prg2zarvo-tmp-aBc123"), "half");
    RunRequest request;
    request.directory = scratch.path();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"init", "-q"}, std::vector<std::string>{"add", "."}}) {
      request.args = args;
      ASSERT_EQ(RunBinary(request, git).exit_status, 0);
    }
    request.args = {"ls-files"};
    const RunResult listed = RunBinary(request, git);
    EXPECT_EQ(listed.out,
              ".prg2zarvo/.gitignore\n.prg2zarvo/bases/M.pgm\n.prg2zarvo/history\n"
              ".prg2zarvo/manifest\nM.pgm\nM.prg\n");
  }

  WriteTree(scratch.Path(".prg2zarvo/.gitignore"), "# ours\n");
  WriteTree(scratch.Path("M.prg"), "ZAP\r\n");
  run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path(".prg2zarvo/.gitignore")), "# ours\n");
}

}  // namespace
}  // namespace prg2zarvo
