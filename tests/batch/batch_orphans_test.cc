// End-to-end tests of sources that are gone: their outputs are kept,
// reported as orphaned and counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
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

// A source that reappears under another name, its conversion sharing at
// least half of its lines with an orphan's base, gets the orphan's hand
// edits merged into its new output, and the message says whose they are.
TEST(BatchOrphans, ARenamedSourceCarriesItsEdits) {
  const std::string source = "CLEAR\r\n? \"a\"\r\n? \"b\"\r\n? \"c\"\r\n? \"d\"\r\n";
  const struct {
    std::string name;
    std::string renamed_to;  // below app
    std::string renamed;     // the source under its new name
    bool edit;               // the orphan was edited by hand
    int exit_status;
    // What the new output holds of the edit: the edited line, or conflict
    // markers; "" when it is a fresh conversion.
    std::string carried;
    // The edit was saved by an editor that writes line feeds alone.
    bool saved_with_lf = false;
  } kCases[] = {
      {"renamed and changed a little", "NEW.prg", source + "? \"e\"\r\n", true, 0,
       "? \"B by hand\"\r\n"},
      {"moved to another folder", "b/NEW.PRG", source, true, 0, "? \"B by hand\"\r\n"},
      {"the edited line changed too", "NEW.prg",
       "CLEAR\r\n? \"a\"\r\n? \"b2\"\r\n? \"c\"\r\n? \"d\"\r\n", true, 1,
       "<<<<<<< edited OLD.pgm\r\n? \"B by hand\"\r\n=======\r\n? \"b2\"\r\n>>>>>>> converted "
       "from NEW.prg\r\n"},
      {"another program", "NEW.prg", "? \"x\"\r\n? \"y\"\r\n? \"z\"\r\nCLEAR\r\n", true, 0, ""},
      {"no edit to carry", "NEW.prg", source, false, 0, ""},
      {"saved by an editor with line feeds", "NEW.prg", source + "? \"e\"\r\n", true, 0,
       "? \"B by hand\"\n", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    WriteTree(scratch.Path("app/OLD.prg"), source);
    WriteTree(scratch.Path("app/keep.prg"), "CLEAR\r\n");
    WriteTree(scratch.Path("app/b/keep.prg"), "CLEAR\r\n");
    RunResult run = RunPrg2zarvo({"-q", "app"}, scratch.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string old_output = scratch.Path("app/OLD.pgm");
    std::string edited = Contents(old_output);
    if (c.edit) {
      edited.replace(edited.find("? \"b\""), 5, "? \"B by hand\"");
      if (c.saved_with_lf) {
        for (std::size_t at; (at = edited.find("\r\n")) != std::string::npos;) edited.erase(at, 1);
      }
      WriteTree(old_output, edited);
    }
    std::remove(scratch.Path("app/OLD.prg").c_str());
    WriteTree(scratch.Path("app/" + c.renamed_to), c.renamed);
    const std::string new_output =
        scratch.Path("app/" + c.renamed_to.substr(0, c.renamed_to.size() - 3) +
                     (c.renamed_to.back() == 'G' ? "PGM" : "pgm"));

    run = RunPrg2zarvo({"app"}, scratch.path());
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    // The orphan stays as it is, and is named.
    EXPECT_EQ(Contents(old_output), edited);
    EXPECT_TRUE(Holds(run.err, "app/OLD.pgm: orphaned: its source app/OLD.prg is gone")) << run.err;
    const std::string output = Contents(new_output);
    const bool carried = !c.carried.empty();
    EXPECT_EQ(Holds(output, c.carried) && carried, carried) << output;
    EXPECT_EQ(Holds(run.err,
                    "the edits are those of app/OLD.pgm, whose source app/OLD.prg is "
                    "gone (renamed)"),
              carried)
        << run.err;
    if (carried) {
      EXPECT_TRUE(Holds(output, c.saved_with_lf ? "? \"d\"\n" : "? \"d\"\r\n")) << output;
      EXPECT_FALSE(Holds(output, "<<<<<<<") && c.exit_status == 0) << output;
    } else {
      EXPECT_FALSE(Holds(output, "by hand")) << output;
    }
  }
}

// A folder whose sources are all deleted receives no file of the run, yet
// its outputs are orphans like any other's; another operand's output tree,
// a linked folder and a state folder's insides give none.
TEST(BatchOrphans, AFolderWhoseSourcesAreAllGoneKeepsItsOrphans) {
  const struct {
    std::vector<std::string> output;  // the options that place the outputs
    std::string outputs;              // where app's go, from the scratch directory
    bool remove_folder;               // the source folder goes too
  } kCases[] = {
      {{}, "app", false},
      {{"-o", "out"}, "out/app", false},
      {{"-o", "out"}, "out/app", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.outputs + (c.remove_folder ? " folder removed" : ""));
    ScratchDirectory scratch;
    WriteTree(scratch.Path("app/kept.prg"), "CLEAR\r\n");
    WriteTree(scratch.Path("app/sub/GONE.PRG"), "CLEAR\r\nPACK\r\n");
    WriteTree(scratch.Path("app/sub/edited.prg"), "USE\r\n");
    WriteTree(scratch.Path("lib/other.prg"), "CLEAR\r\n");
    auto run_with = [&](std::vector<std::string> args) {
      args.insert(args.begin(), c.output.begin(), c.output.end());
      return RunPrg2zarvo(args, scratch.path());
    };
    RunResult run = run_with({"-q", "app"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Another operand's outputs, beside app's (under -o, in the same output
    // directory): not app's sources'.
    run = run_with({"-q", "lib"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // A link to a folder of orphans elsewhere is not followed.
    WriteTree(scratch.Path("elsewhere/LINKED.prg"), "CLEAR\r\n");
    ASSERT_EQ(RunPrg2zarvo({"-q", "elsewhere"}, scratch.path()).exit_status, 0);
    std::remove(scratch.Path("elsewhere/LINKED.prg").c_str());
    // A system without symbolic links (Windows under Wine) goes without
    // the linked folder.
    std::error_code no_links;
    std::filesystem::create_directory_symlink(scratch.Path("elsewhere"),
                                              scratch.Path(c.outputs + "/linked"), no_links);
    // A state folder holding what looks like an output directory.
    WriteTree(scratch.Path(c.outputs + "/.prg2zarvo/x/.prg2zarvo/manifest"), "junk\n");
    WriteTree(scratch.Path(c.outputs + "/.prg2zarvo/x/STRAY.pgm"), "CLEAR\r\n");
    const std::string edited =
        Contents(scratch.Path(c.outputs + "/sub/edited.pgm")) + "* by hand\r\n";
    WriteTree(scratch.Path(c.outputs + "/sub/edited.pgm"), edited);
    std::remove(scratch.Path("app/sub/GONE.PRG").c_str());
    std::remove(scratch.Path("app/sub/edited.prg").c_str());
    if (c.remove_folder) std::filesystem::remove(scratch.Path("app/sub"));

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--report", "r.json", "app"}, {"--status", "app"}, {"-n", "app"}}) {
      SCOPED_TRACE(args.front());
      run = run_with(args);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_TRUE(Holds(run.err, c.outputs + "/sub/GONE.PGM: orphaned: its source "
                                             "app/sub/GONE.PRG is gone; the output is kept as "
                                             "it is\n"))
          << run.err;
      EXPECT_TRUE(Holds(run.err, c.outputs + "/sub/edited.pgm: orphaned: its source "
                                             "app/sub/edited.prg is gone; the output, edited by "
                                             "hand, is kept as it is\n"))
          << run.err;
      EXPECT_TRUE(Holds(run.err, ": 0 converted, 1 unchanged, 0 skipped, 2 orphaned, 0 failed\n"))
          << run.err;
      EXPECT_FALSE(Holds(run.err, "other")) << run.err;
      EXPECT_FALSE(Holds(run.err, "STRAY")) << run.err;
      EXPECT_FALSE(Holds(run.err, "LINKED")) << run.err;
      EXPECT_EQ(Contents(scratch.Path(c.outputs + "/sub/edited.pgm")), edited);
    }
    const std::string report = Contents(scratch.Path("r.json"));
    EXPECT_TRUE(Holds(report, "\"path\": \"app/sub/GONE.PRG\", \"output\": \"" + c.outputs +
                                  "/sub/GONE.PGM\", \"status\": \"orphaned\""))
        << report;
    EXPECT_TRUE(Holds(report, "\"skipped\": 0, \"orphaned\": 2, ")) << report;
    test_support::ValidateJsonReport(scratch.Path("r.json"));

    // A state that cannot be read stops that directory, and is left as it is.
    WriteTree(scratch.Path(c.outputs + "/sub/.prg2zarvo/manifest"), "not a manifest\n");
    run = run_with({"app"});
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_TRUE(Holds(run.err, c.outputs + "/sub/.prg2zarvo/manifest: ")) << run.err;
    EXPECT_FALSE(Holds(run.err, "GONE")) << run.err;
    EXPECT_EQ(Contents(scratch.Path(c.outputs + "/sub/.prg2zarvo/manifest")), "not a manifest\n");
  }
}

}  // namespace
}  // namespace prg2zarvo
