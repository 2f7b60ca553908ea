// What a run reads from the state beside the outputs is data: a hostile
// manifest or base changes nothing outside its directory and loses no edit,
// and conflicts a merge marked stay conflicts until they are resolved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::ListTree;
using test_support::PathExists;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

constexpr char kZap[] = "ZAP\r\n";
constexpr char kHeader[] = "# prg2zarvo manifest 1: content hashes of the outputs written here\n";

// Records whose names lead out of the output directory, into its state
// folder, or nowhere are left out with a warning and remove nothing, from
// either place a manifest may be in; the base of an output that is gone is
// still removed, as found in the bases folder.
TEST(HostileState, ManifestNamesRemoveNothingOutsideTheDirectory) {
  const std::string kPlanted =
      "xxh64:0000000000000000  ../../../important.txt\n"
      "xxh64:0000000000000000  ../../MAIN.prg\n"
      "xxh64:0000000000000000  /tmp\n"
      "xxh64:0000000000000000  ../.prg2zarvo/manifest\n";
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? ".prg2zarvo-manifest" : ".prg2zarvo/manifest");
    ScratchDirectory scratch;
    WriteTree(scratch.Path("r/proj/app/MAIN.prg"), kZap);
    WriteTree(scratch.Path("r/proj/app/GONE.prg"), kZap);
    ASSERT_EQ(RunPrg2zarvo({"-qq", "proj/app"}, scratch.Path("r")).exit_status, 0);
    WriteTree(scratch.Path("r/proj/important.txt"), "precious\n");
    WriteTree(scratch.Path("r/important.txt"), "precious\n");
    WriteTree(scratch.Path("r/proj/app/.prg2zarvo/bases/MAIN.prg"), "a base by that name\n");
    const std::string manifest =
        scratch.Path(older ? "r/proj/app/.prg2zarvo-manifest" : "r/proj/app/.prg2zarvo/manifest");
    if (older) {
      ASSERT_EQ(
          std::rename(scratch.Path("r/proj/app/.prg2zarvo/manifest").c_str(), manifest.c_str()), 0);
    }
    WriteTree(manifest, Contents(manifest) + kPlanted);
    // The source changes and an output is removed: the manifest is saved.
    WriteTree(scratch.Path("r/proj/app/MAIN.prg"), std::string(kZap) + "* change\r\n");
    ASSERT_EQ(::unlink(scratch.Path("r/proj/app/GONE.pgm").c_str()), 0);
    ASSERT_EQ(::unlink(scratch.Path("r/proj/app/GONE.prg").c_str()), 0);
    const RunResult run = RunPrg2zarvo({"-qq", "proj/app"}, scratch.Path("r"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(Contents(scratch.Path("r/proj/important.txt")), "precious\n");
    EXPECT_EQ(Contents(scratch.Path("r/important.txt")), "precious\n");
    EXPECT_EQ(Contents(scratch.Path("r/proj/app/MAIN.prg")), std::string(kZap) + "* change\r\n");
    EXPECT_EQ(Contents(scratch.Path("r/proj/app/.prg2zarvo/bases/MAIN.prg")),
              "a base by that name\n");
    EXPECT_TRUE(PathExists(scratch.Path("r/proj/app/.prg2zarvo/bases/MAIN.pgm")));
    EXPECT_FALSE(PathExists(scratch.Path("r/proj/app/.prg2zarvo/bases/GONE.pgm")));
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(PathExists(scratch.Path("r/proj/app/.prg2zarvo-manifest")));
    // Under -q, a warning for each record left out, by the manifest's line.
    WriteTree(scratch.Path("r/proj/app/.prg2zarvo/manifest"),
              kHeader + kPlanted.substr(0, kPlanted.find('\n') + 1));
    const RunResult warned = RunPrg2zarvo({"-q", "--status", "proj/app"}, scratch.Path("r"));
    EXPECT_EQ(warned.err.rfind("prg2zarvo: proj/app/.prg2zarvo/manifest:2: warning: not a record "
                               "of an output in the directory; left out\n",
                               0),
              0u)
        << warned.err;
  }
}

// A source whose text has lines that look like a conflict's start is no
// conflict; the conflicts a merge wrote stay conflicts on every run, whatever
// else changes, until the markers are gone.
TEST(HostileState, ConflictsAreThoseTheMergeWrote) {
  ScratchDirectory scratch;
  const std::string marker_source = "? \"a\"\n<<<<<<< not a conflict\n? \"b\"\n";
  WriteTree(scratch.Path("M.prg"), marker_source);
  const std::string middle = "? 1\n? 2\n? 3\n? 4\n";
  WriteTree(scratch.Path("C.prg"), "? \"a\"\n" + middle + "? \"b\"\n? \"c\"\n");
  ASSERT_EQ(RunPrg2zarvo({"-qq", "M.prg", "C.prg"}, scratch.path()).exit_status, 0);
  WriteTree(scratch.Path("M.pgm"), marker_source + "* finished\n");
  WriteTree(scratch.Path("C.pgm"), "? \"a\"\n" + middle + "? \"B\" && by hand\n? \"c\"\n");
  WriteTree(scratch.Path("C.prg"), "? \"a\"\n" + middle + "? \"b2\"\n? \"c\"\n");
  RunResult run = RunPrg2zarvo({"-q", "M.prg", "C.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_EQ(run.err.find("M.pgm"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("C.pgm:6:1: error:"), std::string::npos) << run.err;
  const std::string conflicted = Contents(scratch.Path("C.pgm"));
  ASSERT_NE(conflicted.find("<<<<<<< "), std::string::npos);

  // The source changes far from the conflict, twice: still a conflict, and
  // the output as the person left it.
  for (const char* first : {"? \"a2\"\n", "? \"a3\"\n"}) {
    SCOPED_TRACE(first);
    WriteTree(scratch.Path("C.prg"), first + middle + "? \"b2\"\n? \"c\"\n");
    run = RunPrg2zarvo({"-q", "C.prg"}, scratch.path());
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_NE(run.err.find("resolve the conflict and remove its markers"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" 0 merged, 1 conflict, "), std::string::npos) << run.err;
    EXPECT_EQ(Contents(scratch.Path("C.pgm")), conflicted);
  }
  // Resolved: the next change is merged into it.
  WriteTree(scratch.Path("C.pgm"), "? \"a\"\n" + middle + "? \"B\" && by hand\n? \"c\"\n");
  run = RunPrg2zarvo({"-q", "C.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("C.pgm")),
            "? \"a3\"\n" + middle + "? \"B\" && by hand\n? \"c\"\n");
  // The marker-like source line is never a conflict, however often it runs.
  run = RunPrg2zarvo({"-q", "M.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("M.pgm")), marker_source + "* finished\n");
}

// The permission bits of a file.
unsigned ModeOf(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A hand edit closed to others stays closed: a merged output is never more
// open than the edited file it replaces, and the copy kept of the edit has
// the edited file's mode.
TEST(HostileState, AMergeKeepsAnEditAsClosedAsItWas) {
  const std::string middle = "? 1\n? 2\n? 3\n? 4\n";
  for (const unsigned mode : {0600u, 0640u, 0664u}) {
    SCOPED_TRACE(mode);
    ScratchDirectory scratch;
    WriteTree(scratch.Path("P.prg"), "? \"a\"\n" + middle + "? \"b\"\n");
    ASSERT_EQ(::chmod(scratch.Path("P.prg").c_str(), 0644), 0);
    ASSERT_EQ(RunPrg2zarvo({"-qq", "P.prg"}, scratch.path()).exit_status, 0);
    WriteTree(scratch.Path("P.pgm"), "? \"a\"\n" + middle + "? \"b\" && password: swordfish\n");
    ASSERT_EQ(::chmod(scratch.Path("P.pgm").c_str(), mode), 0);
    WriteTree(scratch.Path("P.prg"), "? \"A\"\n" + middle + "? \"b\"\n");
    const RunResult run = RunPrg2zarvo({"-qq", "P.prg"}, scratch.path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(Contents(scratch.Path("P.pgm")),
              "? \"A\"\n" + middle + "? \"b\" && password: swordfish\n");
    EXPECT_EQ(ModeOf(scratch.Path("P.pgm")), mode & 0644);
    EXPECT_EQ(ModeOf(scratch.Path("P.pgm.~1~")), mode);
  }
}

// A report, the review site and standard output taking a diff are refused
// (usage, before anything is converted) where they would take the place of a
// source, an output (there, or one the run would write) or the state,
// however a path or a link names it.
TEST(HostileState, ReportsNeverTakeThePlaceOfWhatTheRunReadsOrWrites) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kZap);
  ASSERT_EQ(RunPrg2zarvo({"-qq", "app"}, scratch.path()).exit_status, 0);
  WriteTree(scratch.Path("app/MAIN.pgm"), "* finished by hand\r\n");
  WriteTree(scratch.Path("app/NEW.prg"), kZap);
  ASSERT_EQ(::symlink("app/MAIN.prg", scratch.Path("source.json").c_str()), 0);
  ASSERT_EQ(::symlink("app/.prg2zarvo", scratch.Path("state").c_str()), 0);
  ASSERT_EQ(::symlink("app", scratch.Path("lnk").c_str()), 0);
  const struct {
    std::vector<std::string> args;
    const char* error;
  } kCases[] = {
      {{"--report-format=json", "--report", "app/MAIN.prg"},
       "prg2zarvo: app/MAIN.prg: not a report: it is a source of this run\n"},
      {{"--report", "source.json"},
       "prg2zarvo: source.json: not a report: it is a source of this run\n"},
      {{"--report-format=json", "--report", "lnk/MAIN.pgm"},
       "prg2zarvo: lnk/MAIN.pgm: not a report: it is an output of this run\n"},
      {{"--report-format=sarif", "--report", "app/NEW.pgm"},
       "prg2zarvo: app/NEW.pgm: not a report: it is an output of this run\n"},
      {{"--report-format=json", "--report", "app/.prg2zarvo/manifest"},
       "prg2zarvo: app/.prg2zarvo/manifest: not a report: it is inside a state folder\n"},
      {{"--report", "state/r.json"},
       "prg2zarvo: state/r.json: not a report: it is inside a state folder\n"},
      {{"--report", "app/.prg2zarvo/bases/r.json"},
       "prg2zarvo: app/.prg2zarvo/bases/r.json: not a report: it is inside a state folder\n"},
      {{"--html", "state"}, "prg2zarvo: state: not the review site: it is a state folder\n"},
      {{"--html", "app/.prg2zarvo/site"},
       "prg2zarvo: app/.prg2zarvo/site: not the review site: it is inside a state folder\n"},
  };
  const std::vector<std::string> before = ListTree(scratch.path());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.push_back("app");
    const RunResult run = RunPrg2zarvo(args, scratch.path());
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(ListTree(scratch.path()), before);
    EXPECT_EQ(Contents(scratch.Path("app/MAIN.prg")), kZap);
    EXPECT_EQ(Contents(scratch.Path("app/MAIN.pgm")), "* finished by hand\r\n");
  }
  // A diff appended to a source.
  test_support::RunRequest request;
  request.args = {"--diff", "app"};
  request.directory = scratch.path();
  request.setup = [] {
    const int fd = ::open("app/MAIN.prg", O_WRONLY | O_APPEND);
    return fd >= 0 && ::dup2(fd, 1) == 1;
  };
  const RunResult run = test_support::RunBinary(request);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, "prg2zarvo: standard output: not written to: it is a source of this run\n");
  EXPECT_EQ(Contents(scratch.Path("app/MAIN.prg")), kZap);
  // Elsewhere a report is written.
  EXPECT_EQ(RunPrg2zarvo({"-qq", "--report", "r.json", "app/NEW.prg"}, scratch.path()).exit_status,
            0);
  EXPECT_TRUE(PathExists(scratch.Path("r.json")));
}

// The next kept copy is numbered after the highest there, found without a
// look at every number; when no number is left, the run says so and the
// edit stays in place.
TEST(HostileState, KeptCopiesAreNumberedAfterTheHighest) {
  const struct {
    std::vector<std::string> there;
    const char* kept;  // null: none can be
  } kCases[] = {
      {{}, "P.pgm.~1~"},
      {{"P.pgm.~1~", "P.pgm.~7~", "P.pgm.~x~", "P.pgm.~99999999999~"}, "P.pgm.~8~"},
      {{"P.pgm.~100000~"}, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kept != nullptr ? c.kept : "none");
    ScratchDirectory scratch;
    WriteTree(scratch.Path("P.prg"), kZap);
    ASSERT_EQ(RunPrg2zarvo({"-qq", "P.prg"}, scratch.path()).exit_status, 0);
    WriteTree(scratch.Path("P.pgm"), "* by hand\r\n");
    for (const std::string& name : c.there) WriteTree(scratch.Path(name), "older\r\n");
    const RunResult run = RunPrg2zarvo({"-qq", "--force", "P.prg"}, scratch.path());
    if (c.kept != nullptr) {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(Contents(scratch.Path(c.kept)), "* by hand\r\n");
      EXPECT_EQ(ListTree(scratch.path()).size(), 10u + c.there.size());
    } else {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err,
                "prg2zarvo: P.pgm: not replaced: no number is left for a copy of the edited text "
                "(P.pgm.~100000~ is there); remove the kept copies no longer needed\n");
      EXPECT_EQ(Contents(scratch.Path("P.pgm")), "* by hand\r\n");
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
