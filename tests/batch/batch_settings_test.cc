// End-to-end tests of the settings remembered with the outputs: a run
// whose settings would change outputs made with others says so before it
// writes, and changes them only with --accept-settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(BatchSettings, AChangedSettingIsRefusedThenAccepted) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("X.prg"), "SELE 2\nPACK\n");
  WriteTree(scratch.Path("Y.prg"), "CLEAR\n");
  RunResult run = RunPrg2zarvo({"-q", "--expand-abbreviations", "X.prg", "Y.prg"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string edited = Contents(scratch.Path("X.pgm")) + "* finished by hand\n";
  WriteTree(scratch.Path("X.pgm"), edited);
  const std::string y = Contents(scratch.Path("Y.pgm"));

  // Y.pgm is the same with either setting: only X.pgm would change.
  run = RunPrg2zarvo({"--status", "X.prg", "Y.prg"}, scratch.path());
  EXPECT_TRUE(Holds(run.err,
                    "prg2zarvo: 1 output was made with expand-abbreviations = true, which this "
                    "run has false, and would change: a run with these settings would leave it "
                    "as made, unless given --accept-settings or the setting on the command "
                    "line\n"))
      << run.err;

  // Said once before any file's line, and nothing is written.
  run = RunPrg2zarvo({"X.prg", "Y.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err.rfind("prg2zarvo: 1 output was made with expand-abbreviations = true, which "
                          "this run has false, and would change: it is left as made "
                          "(--accept-settings converts it with this run's settings)\n",
                          0),
            0u)
      << run.err;
  EXPECT_FALSE(Holds(run.err, "Y.prg: not converted")) << run.err;
  EXPECT_TRUE(Holds(run.err,
                    "X.prg: not converted: its output was made with expand-abbreviations = true, "
                    "which this run does not have"))
      << run.err;
  EXPECT_EQ(Contents(scratch.Path("X.pgm")), edited);
  EXPECT_EQ(Contents(scratch.Path("Y.pgm")), y);

  // Accepted: the edit is merged into the conversion with the run's settings.
  run = RunPrg2zarvo({"--accept-settings", "X.prg", "Y.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(Holds(run.err, "converted with this run's settings (--accept-settings)")) << run.err;
  EXPECT_TRUE(Holds(Contents(scratch.Path("X.pgm")), "SELE 2\n"))
      << Contents(scratch.Path("X.pgm"));
  EXPECT_TRUE(Holds(Contents(scratch.Path("X.pgm")), "* finished by hand\n"));

  // The settings are remembered: the next run like it has nothing to say.
  run = RunPrg2zarvo({"X.prg", "Y.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_FALSE(Holds(run.err, "made with")) << run.err;
}

// Each setting that changes an output's bytes is remembered, from the
// command line or the configuration file alike.
TEST(BatchSettings, EverySettingThatChangesBytesIsRemembered) {
  const struct {
    std::vector<std::string> first;  // the settings the output is made with
    std::string configuration;       // prg2zarvo.toml of the second run
    std::string said;
    std::string accepting;  // what converts it with the second run's settings
  } kCases[] = {
      {{"--expand-abbreviations"},
       "",
       "made with expand-abbreviations = true, which this run has false",
       "--accept-settings"},
      {{"--dos-line-ends"},
       "",
       "made with dos-line-ends = true, which this run has false",
       "--accept-settings"},
      {{"--tab-indent=translate"},
       "",
       "made with tab-indent = \"translate\", which this run has \"keep\"",
       "--tab-indent=keep"},
      {{},
       "tab-indent = \"translate\"\n",
       "made with tab-indent = \"keep\", which this run has \"translate\"",
       "--tab-indent=translate"},
      {{},
       "expand-abbreviations = true\n",
       "made with expand-abbreviations = false, which this run has true",
       "--expand-abbreviations"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.said);
    ScratchDirectory scratch;
    WriteTree(scratch.Path("app/X.prg"), "SELE 2\n\tUSE\n");
    std::vector<std::string> args = {"-q", "--no-config"};
    args.insert(args.end(), c.first.begin(), c.first.end());
    args.push_back("app");
    RunResult run = RunPrg2zarvo(args, scratch.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string made = Contents(scratch.Path("app/X.pgm"));
    if (!c.configuration.empty()) WriteTree(scratch.Path("app/prg2zarvo.toml"), c.configuration);
    run = RunPrg2zarvo({"app"}, scratch.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(Holds(run.err, "prg2zarvo: 1 output was " + c.said + ", and would change: "))
        << run.err;
    EXPECT_EQ(Contents(scratch.Path("app/X.pgm")), made);
    run = RunPrg2zarvo({"-q", c.accepting, "app"}, scratch.path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(Contents(scratch.Path("app/X.pgm")), made);
  }
}

}  // namespace
}  // namespace prg2zarvo
