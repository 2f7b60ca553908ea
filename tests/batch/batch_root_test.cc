// End-to-end tests of the project root: under the output directory of a
// project's prg2zarvo.toml, a source has one output however it is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::ListTree;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// The outputs below `root`, the state folders left out.
std::vector<std::string> OutputsBelow(const std::string& root) {
  std::vector<std::string> outputs;
  for (const std::string& path : ListTree(root)) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".pgm") == 0 &&
        path.find(".prg2zarvo") == std::string::npos) {
      outputs.push_back(path);
    }
  }
  return outputs;
}

TEST(BatchRoot, EveryOperandSpellingReachesTheSameOutputs) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("proj/prg2zarvo.toml"), "output-dir = \"converted\"\n");
  WriteTree(scratch.Path("proj/app/main.prg"), "DO scen\n");
  WriteTree(scratch.Path("proj/app/shop/exe/scen.prg"), "CLEAR\nPACK\n");
  RunResult run = RunPrg2zarvo({"-q", "app"}, scratch.Path("proj"));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> expected = {"app/main.pgm", "app/shop/exe/scen.pgm"};
  EXPECT_EQ(OutputsBelow(scratch.Path("proj/converted")), expected);
  // A hand edit of the output, which every later run must find and keep.
  const std::string scen = scratch.Path("proj/converted/app/shop/exe/scen.pgm");
  const std::string edited = Contents(scen) + "* finished by hand\n";
  WriteTree(scen, edited);

  const struct {
    std::string directory;  // below proj
    std::vector<std::string> args;
  } kRuns[] = {
      {"", {"app"}},
      {"", {"app/shop"}},
      {"", {"./app//shop/exe/../exe"}},
      {"app", {"."}},
      {"app/shop", {"exe"}},
      {"app/shop/exe", {"scen.prg"}},
      {"app/shop/exe", {"."}},
      {"", {"-o", "converted", "app/shop"}},
  };
  for (const auto& r : kRuns) {
    SCOPED_TRACE(r.directory + ": " + r.args.back());
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    run = RunPrg2zarvo(args, scratch.Path("proj/" + r.directory));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(OutputsBelow(scratch.Path("proj/converted")), expected);
    EXPECT_EQ(Contents(scen), edited);

    args.insert(args.begin(), "--status");
    run = RunPrg2zarvo(args, scratch.Path("proj/" + r.directory));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err.find("not converted yet"), std::string::npos) << run.err;
  }
}

TEST(BatchRoot, ASourceOutsideItsProjectIsReportedNotConverted) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("proj/prg2zarvo.toml"), "output-dir = \"converted\"\n");
  WriteTree(scratch.Path("proj/app/main.prg"), "CLEAR\n");
  WriteTree(scratch.Path("elsewhere/other.prg"), "CLEAR\n");
  const RunResult run = RunPrg2zarvo(
      {"-q", "--config", "proj/prg2zarvo.toml", "proj/app", "elsewhere"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("elsewhere/other.prg: not converted: it lies outside its project's root"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(OutputsBelow(scratch.Path("proj/converted")), std::vector<std::string>{"app/main.pgm"});
}

// Without a configuration file -o DIR mirrors each operand as cp -r does;
// a source whose output another spelling put elsewhere below DIR is
// reported, and not converted into a second place.
TEST(BatchRoot, AnOutputRecordedElsewhereIsReportedNotMadeTwice) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/main.prg"), "CLEAR\r\n");
  WriteTree(scratch.Path("app/shop/exe/scen.prg"), "CLEAR\r\n");
  RunResult run = RunPrg2zarvo({"-q", "--no-config", "-o", "conv", "app"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> expected = {"app/main.pgm", "app/shop/exe/scen.pgm"};
  ASSERT_EQ(OutputsBelow(scratch.Path("conv")), expected);

  const struct {
    std::string directory;
    std::vector<std::string> args;
    std::string shown;  // the recorded output, as the message names it
  } kRuns[] = {
      {"", {"-o", "conv", "app/shop"}, "conv/app/shop/exe/scen.pgm"},
      {"", {"-o", "conv", "app/shop/exe/scen.prg"}, "conv/app/shop/exe/scen.pgm"},
      {"app/shop/exe", {"-o", "../../../conv", "."}, "../../../conv/app/shop/exe/scen.pgm"},
      {"", {"--status", "-o", "conv", "app/shop/exe"}, "conv/app/shop/exe/scen.pgm"},
  };
  for (const auto& r : kRuns) {
    SCOPED_TRACE(r.args.back());
    std::vector<std::string> args = {"-q", "--no-config"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    run = RunPrg2zarvo(args, scratch.Path(r.directory));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("scen.prg: not converted: its output is recorded as " + r.shown + ", "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(OutputsBelow(scratch.Path("conv")), expected);
  }
  // The spelling of the first run finds its outputs as ever.
  run = RunPrg2zarvo({"-q", "--no-config", "-o", "conv", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
}

}  // namespace
}  // namespace prg2zarvo
