// End-to-end tests of the batch front end: the real binary on real files.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_test_util.h"
#include "batch/rules.h"

namespace prg2zarvo {
namespace {

using testing::Exists;
using testing::ListTree;
using testing::ReadFile;
using testing::RunBinary;
using testing::RunResult;
using testing::RunSettings;
using testing::ScratchDirectory;
using testing::WriteFile;

// A small program with DOS line ends and some of everything.
const char kProgram[] =
    "* inventory\r\n"
    "SET PROCEDURE TO procs\r\n"
    "USE stock INDEX stockno\r\n"
    "DO WHILE .NOT. EOF()\r\n"
    "   @ 5,10 GET ok PICTURE 'L'\r\n"
    "   SKIP\r\n"
    "ENDDO\r\n"
    "USE\r\n"
    "USE\r\n"
    "SET DELETED ON\r\n"
    "ZAP\r\n";

RunSettings In(const std::string& directory) {
  RunSettings settings;
  settings.directory = directory;
  return settings;
}

TEST(BatchRun, ConvertsATreeLikeTheInteractiveRun) {
  ScratchDirectory scratch;
  WriteFile(scratch / "app/MAIN.prg", kProgram);
  WriteFile(scratch / "app/sub/LOWER.prg", "ZAP\r\n");
  WriteFile(scratch / "app/sub/UPPER.PRG", "PACK\r\n");
  WriteFile(scratch / "app/sub/Mixed.Prg", "x = 1\r\n");
  WriteFile(scratch / "app/old.prg/keep.txt", "");
  ASSERT_EQ(symlink("..", (scratch / "app/sub/loop").c_str()), 0);

  // The interactive run's output of the same file, for comparison.
  WriteFile(scratch / "ref/MAIN.prg", kProgram);
  RunSettings dialogue = In(scratch.path());
  dialogue.input = "ref/MAIN\n";
  ASSERT_EQ(RunBinary({}, dialogue).status, 0);

  const RunResult run = RunBinary({"-q", "app"}, In(scratch.path()));
  EXPECT_EQ(run.status, 1);  // the directory named like a program file
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "app/MAIN.prg:5:18: warning: Zarvo Can Use An Option Expression For Logicals "
            "[picture-logical]\n"
            "app/MAIN.prg:9:1: warning: Zarvo Requires Alias TO CLOSE TABLE [close-table-alias]\n"
            "app/MAIN.prg:10:1: note: SET DELETED line removed [set-deleted-removed]\n"
            "app/MAIN.prg:11:1: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n"
            "prg2zarvo: app/old.prg: Is a directory\n"
            "app/sub/LOWER.prg:1:1: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n"
            "app/sub/UPPER.PRG:1:1: warning: Zarvo Does Not Have Any Need For PACK statment "
            "[pack-removed]\n");
  EXPECT_EQ(ReadFile(scratch / "app/MAIN.pgm"), ReadFile(scratch / "ref/MAIN.pgm"));
  EXPECT_EQ(ReadFile(scratch / "app/sub/UPPER.PGM"),
            "*!!! Zarvo Does Not Have Any Need For PACK statment\r\n");
  EXPECT_EQ(ReadFile(scratch / "app/sub/Mixed.Pgm"), "x = 1\r\n");
  EXPECT_EQ(ListTree(scratch / "app"),
            (std::vector<std::string>{
                ".prg2zarvo-manifest", "MAIN.pgm", "MAIN.prg", "old.prg", "old.prg/keep.txt", "sub",
                "sub/.prg2zarvo-manifest", "sub/LOWER.pgm", "sub/LOWER.prg", "sub/Mixed.Pgm",
                "sub/Mixed.Prg", "sub/UPPER.PGM", "sub/UPPER.PRG", "sub/loop"}));

  // A second run finds every output as it left it.
  const RunResult again = RunBinary({"app/MAIN.prg", "app/sub"}, In(scratch.path()));
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.err.find("prg2zarvo: 4 files: 0 converted, 4 unchanged, 0 skipped, 0 failed\n"
                           "prg2zarvo: 14 lines read, 15 lines written\n"),
            std::string::npos)
      << again.err;
  EXPECT_NE(again.err.find("prg2zarvo: most manual work left: app/MAIN.prg (3), "
                           "app/sub/LOWER.prg (1), app/sub/UPPER.PRG (1)\n"),
            std::string::npos)
      << again.err;
}

TEST(BatchRun, LineFeedFilesKeepLineFeedLineEnds) {
  ScratchDirectory scratch;
  WriteFile(scratch / "LF.prg", "USE\n  goto 5\n");
  WriteFile(scratch / "CRLF.prg", "USE\r\n  goto 5\r\n");
  RunResult run = RunBinary({"-q", "."}, In(scratch.path()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(scratch / "LF.pgm"),
            "*!!! Zarvo Requires Alias TO CLOSE TABLE\n* CLOSE TABLE ???\n  GO 5\n");
  EXPECT_EQ(ReadFile(scratch / "CRLF.pgm"),
            "*!!! Zarvo Requires Alias TO CLOSE TABLE\r\n* CLOSE TABLE ???\r\n  GO 5\r\n");
  EXPECT_EQ(run.err,
            "CRLF.prg:1:1: warning: Zarvo Requires Alias TO CLOSE TABLE [close-table-alias]\n"
            "LF.prg:1:1: note: file without carriage returns: read and written with line-feed "
            "line ends [lf-line-ends]\n"
            "LF.prg:1:1: warning: Zarvo Requires Alias TO CLOSE TABLE [close-table-alias]\n");

  // By the DOS rules the whole file is one line holding its line feeds.
  run = RunBinary({"-q", "--dos-line-ends", "--force", "LF.prg"}, In(scratch.path()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(scratch / "LF.pgm"), "USE\n  goto 5\n\r\n");
  EXPECT_EQ(run.err, "");
}

TEST(BatchRun, FilterModeConvertsStandardInput) {
  RunSettings settings;
  settings.input = "DO WHILE .T.\r\n  ZAP\r\nENDDO";
  RunResult run = RunBinary({"-q", "-"}, settings);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "WHILE .T.\r\n  *!!! Zarvo Does Not Use ZAP statment\r\nENDWHILE\r\n");
  EXPECT_EQ(run.err, "<stdin>:2:3: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n");

  // From a pipe, which can be read only once, line-feed text still counts as such.
  ScratchDirectory scratch;
  const std::string command = "printf 'USE\\n  zap\\n' | " + std::string(PRG2ZARVO_BINARY) +
                              " -q - >" + (scratch / "out") + " 2>" + (scratch / "err");
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(scratch / "out"),
            "*!!! Zarvo Requires Alias TO CLOSE TABLE\n* CLOSE TABLE ???\n"
            "  *!!! Zarvo Does Not Use ZAP statment\n");
  EXPECT_EQ(ReadFile(scratch / "err"),
            "<stdin>:1:1: note: file without carriage returns: read and written with line-feed "
            "line ends [lf-line-ends]\n"
            "<stdin>:1:1: warning: Zarvo Requires Alias TO CLOSE TABLE [close-table-alias]\n"
            "<stdin>:2:3: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n");
}

TEST(BatchRun, RefusesToOverwriteOutputsEditedByHand) {
  ScratchDirectory scratch;
  WriteFile(scratch / "M.prg", "ZAP\r\n");
  WriteFile(scratch / "N.prg", "x\r\n");
  WriteFile(scratch / "N.pgm", "written by someone else\r\n");
  WriteFile(scratch / "O.prg", "y\r\n");
  WriteFile(scratch / "O.pgm", "y\r\n");  // not ours, but already the conversion

  RunResult run = RunBinary({"-q", "."}, In(scratch.path()));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "M.prg:1:1: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n"
            "prg2zarvo: N.pgm: not overwritten: prg2zarvo did not write it (--force overwrites "
            "it)\n");
  EXPECT_EQ(ReadFile(scratch / "N.pgm"), "written by someone else\r\n");

  const std::string finished = "* ZAP done by hand\r\n";
  WriteFile(scratch / "M.pgm", finished);
  run = RunBinary({"M.prg", "O.prg"}, In(scratch.path()));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("prg2zarvo: M.pgm: not overwritten: it was changed since prg2zarvo "
                         "wrote it (--force overwrites it)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("0 converted, 1 unchanged, 1 skipped, 0 failed"), std::string::npos);
  EXPECT_EQ(ReadFile(scratch / "M.pgm"), finished);

  run = RunBinary({"-q", "--force", "M.prg", "N.prg"}, In(scratch.path()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(scratch / "M.pgm"), "*!!! Zarvo Does Not Use ZAP statment\r\n");
  EXPECT_EQ(ReadFile(scratch / "N.pgm"), "x\r\n");
  // Once written with --force, the outputs are known.
  EXPECT_EQ(RunBinary({"-q", "."}, In(scratch.path())).status, 0);
}

TEST(BatchRun, NeverWritesASource) {
  ScratchDirectory scratch;
  WriteFile(scratch / "X.prg", "ZAP\r\n");
  mkdir((scratch / "out").c_str(), 0777);
  ASSERT_EQ(symlink("../X.prg", (scratch / "out/X.pgm").c_str()), 0);
  const RunResult run = RunBinary({"-q", "--force", "-o", "out", "X.prg"}, In(scratch.path()));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "prg2zarvo: out/X.pgm: not written: it is a source file\n");
  EXPECT_EQ(ReadFile(scratch / "X.prg"), "ZAP\r\n");
}

TEST(BatchRun, DryRunWritesNothing) {
  ScratchDirectory scratch;
  WriteFile(scratch / "app/M.prg", "ZAP\r\nx\r\n");
  const RunResult run = RunBinary({"-n", "--diff", "-o", "out", "app"}, In(scratch.path()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "--- a/app/M.prg\n+++ b/out/app/M.pgm\n@@ -1,2 +1,2 @@\n-ZAP\n"
            "+*!!! Zarvo Does Not Use ZAP statment\n x\n");
  EXPECT_NE(run.err.find("app/M.prg:1:1: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n"
                         "prg2zarvo: 1 file (dry run: nothing written): 1 converted"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ListTree(scratch.path()), (std::vector<std::string>{"app", "app/M.prg"}));
}

TEST(BatchRun, ReportsBadFilesAndGoesOn) {
  ScratchDirectory scratch;
  WriteFile(scratch / "A.prg", "ZAP\r\n");
  WriteFile(scratch / "B.prg", "PACK\r\n");
  WriteFile(scratch / "C.prg", "x\r\n");
  chmod((scratch / "B.prg").c_str(), 0);
  chmod(scratch.path().c_str(), 0777);
  RunSettings settings = In(scratch.path());
  settings.as_nobody = geteuid() == 0;  // root reads every file
  const RunResult run = RunBinary({"-q", ".", "missing.prg"}, settings);
  if (run.status == 125) GTEST_SKIP() << "cannot drop root rights here";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "A.prg:1:1: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n"
            "prg2zarvo: B.prg: Permission denied\n"
            "prg2zarvo: missing.prg: No such file or directory\n");
  EXPECT_TRUE(Exists(scratch / "A.pgm"));
  EXPECT_FALSE(Exists(scratch / "B.pgm"));
  EXPECT_TRUE(Exists(scratch / "C.pgm"));
}

TEST(BatchRun, UsageErrorsAndInformation) {
  RunResult run = RunBinary({"--x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "prg2zarvo: unknown option '--x'\nTry 'prg2zarvo --help' for more information.\n");

  run = RunBinary({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: prg2zarvo [OPTION]... PATH...\n", 0), 0u);
  EXPECT_EQ(run.err, "");

  run = RunBinary({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("prg2zarvo ", 0), 0u);

  run = RunBinary({"--list-rules"});
  EXPECT_EQ(run.status, 0);
  std::size_t lines = 0;
  for (const RuleInfo& rule : ReportedRules()) {
    SCOPED_TRACE(rule.id);
    EXPECT_NE(run.out.find(std::string(rule.id) + " "), std::string::npos);
    ++lines;
  }
  EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')), lines);
}

}  // namespace
}  // namespace prg2zarvo
