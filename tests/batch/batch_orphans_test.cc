// End-to-end tests of sources that are gone: their outputs are kept,
// reported as orphaned and counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/report_validation.h"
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

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(BatchOrphans, ADeletedSourceLeavesItsOutputOrphaned) {
  const struct {
    std::vector<std::string> output;  // the options that place the outputs
    std::string outputs;              // where they go, from the scratch directory
    // A run of one file of the directory (a file operand goes straight into
    // -o DIR, so there a dry run of the directory stands in for it).
    std::vector<std::string> one_file;
  } kCases[] = {{{}, "app", {"app/kept.prg"}}, {{"-o", "out"}, "out/app", {"-n", "app"}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.outputs);
    ScratchDirectory scratch;
    WriteTree(scratch.Path("app/GONE.PRG"), "CLEAR\r\nPACK\r\n");
    WriteTree(scratch.Path("app/edited.prg"), "USE\r\n");
    WriteTree(scratch.Path("app/kept.prg"), "CLEAR\r\n");
    auto run_with = [&](std::vector<std::string> args) {
      args.insert(args.begin(), c.output.begin(), c.output.end());
      return RunPrg2zarvo(args, scratch.path());
    };
    RunResult run = run_with({"-q", "app"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string gone = Contents(scratch.Path(c.outputs + "/GONE.PGM"));
    const std::string edited = Contents(scratch.Path(c.outputs + "/edited.pgm")) + "* by hand\r\n";
    WriteTree(scratch.Path(c.outputs + "/edited.pgm"), edited);
    std::remove(scratch.Path("app/GONE.PRG").c_str());
    std::remove(scratch.Path("app/edited.prg").c_str());

    // Converting, reporting status, or converting one file of the directory.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--report", "r.json", "app"}, {"--status", "app"}, c.one_file}) {
      SCOPED_TRACE(args.front());
      run = run_with(args);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_TRUE(Holds(run.err, c.outputs + "/GONE.PGM: orphaned: its source app/GONE.PRG is "
                                             "gone; the output is kept as it is\n"))
          << run.err;
      EXPECT_TRUE(Holds(run.err, c.outputs + "/edited.pgm: orphaned: its source app/edited.prg "
                                             "is gone; the output, edited by hand, is kept as it "
                                             "is\n"))
          << run.err;
      EXPECT_TRUE(Holds(run.err, ": 0 converted, 1 unchanged, 0 skipped, 2 orphaned, 0 failed\n"))
          << run.err;
      EXPECT_EQ(Contents(scratch.Path(c.outputs + "/GONE.PGM")), gone);
      EXPECT_EQ(Contents(scratch.Path(c.outputs + "/edited.pgm")), edited);
    }
    const std::string report = Contents(scratch.Path("r.json"));
    EXPECT_TRUE(Holds(report, "\"path\": \"app/GONE.PRG\", \"output\": \"" + c.outputs +
                                  "/GONE.PGM\", \"status\": \"orphaned\""))
        << report;
    EXPECT_TRUE(Holds(report, "\"skipped\": 0, \"orphaned\": 2, ")) << report;
    test_support::ValidateJsonReport(scratch.Path("r.json"));

    // Once the output is deleted too, nothing is left to report.
    std::remove(scratch.Path(c.outputs + "/GONE.PGM").c_str());
    run = run_with({"app"});
    EXPECT_FALSE(Holds(run.err, "GONE")) << run.err;
    EXPECT_TRUE(PathExists(scratch.Path(c.outputs + "/edited.pgm")));
  }
}

}  // namespace
}  // namespace prg2zarvo
