// End-to-end tests of the batch front end: the real binary on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "rules/rule.h"
#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

// The warnings of the statements these tests convert, as the plain
// conversion writes them.
const std::string& Zap() {
  // The text is built on the first call and then kept, so it does not depend on the order in which
  // globals of other files are initialised. The reference returned stays valid until the program
  // ends, and the expectations below can join it into longer strings.
  static const std::string text = test_support::PlainWarning("ZAP");
  return text;
}
const std::string& Pack() {
  static const std::string text = test_support::PlainWarning("PACK");
  return text;
}
const std::string& Use() {
  static const std::string text = test_support::PlainWarning("USE");
  return text;
}
// The number is part of the statement the text is made from, so this warning fits only sources
// that select area 2. The abbreviation test reaches it from SELE 2, once the keyword is written in
// full.
const std::string& SelectTwo() {
  static const std::string text = test_support::PlainWarning("SELECT 2");
  return text;
}

using test_support::Contents;
using test_support::ListTree;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WithoutOutputPlaces;
using test_support::WithoutSummary;
using test_support::WriteTree;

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

#ifndef _WIN32  // a symbolic link made at will
// One tree holds the cases of a directory walk: three spellings of the extension, a directory
// named like a program file, and a link back to its own parent. The result is checked against the
// interactive run, then a second run over the same files must change nothing.
TEST(BatchRun, ConvertsATreeLikeTheInteractiveRun) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kProgram);
  WriteTree(scratch.Path("app/sub/LOWER.prg"), "ZAP\r\n");
  WriteTree(scratch.Path("app/sub/UPPER.PRG"), "PACK\r\n");
  WriteTree(scratch.Path("app/sub/Mixed.Prg"), "x = 1\r\n");
  WriteTree(scratch.Path("app/old.prg/keep.txt"), "");
  // The target is relative to the link's own directory, so app/sub/loop leads back to app. A walk
  // that followed it would meet MAIN.prg again as app/sub/loop/MAIN.prg, and both the messages and
  // the tree listing below would show it.
  ASSERT_EQ(symlink("..", (scratch.Path("app/sub/loop")).c_str()), 0);

  // The interactive run's output of the same file, for comparison.
  WriteTree(scratch.Path("ref/MAIN.prg"), kProgram);
  // With no arguments the program takes the file name from standard input. The name is given
  // without its extension: ref/MAIN reads ref/MAIN.prg and writes ref/MAIN.pgm.
  ASSERT_EQ(RunPrg2zarvo({}, scratch.path(), "ref/MAIN\n").exit_status, 0);

  const RunResult run = RunPrg2zarvo({"-v", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);  // the directory named like a program file
  // Messages go to standard error alone. Standard output is left for the converted text of filter
  // mode and for diffs, so a batch run with neither prints nothing there.
  EXPECT_EQ(run.out, "");
  // The order is part of the expectation: files come sorted by path, and the failing old.prg is
  // reported in its turn between MAIN.prg and sub. Columns count from 1 in the source line: 5:18
  // is the P of PICTURE after three blanks of indent. Mixed.Prg is converted too, but gives no
  // message.
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "app/MAIN.prg:5:18: warning: Zarvo Can Use An Option Expression For Logicals "
            "[picture-logical]\n"
            "app/MAIN.prg:9:1: warning: " + Use() + " [close-table-alias]\n"
            "app/MAIN.prg:10:1: note: SET DELETED line removed [set-deleted-removed]\n"
            "app/MAIN.prg:11:1: warning: " + Zap() + " [zap-removed]\n"
            "prg2zarvo: app/old.prg: Is a directory\n"
            "app/sub/LOWER.prg:1:1: warning: " + Zap() + " [zap-removed]\n"
            "app/sub/UPPER.PRG:1:1: warning: " + Pack() + " "
            "[pack-removed]\n");
  EXPECT_EQ(Contents(scratch.Path("app/MAIN.pgm")), Contents(scratch.Path("ref/MAIN.pgm")));
  // The output's extension follows the case of the source's letter by letter: .PRG gives .PGM,
  // .Prg gives .Pgm and .prg gives .pgm.
  EXPECT_EQ(Contents(scratch.Path("app/sub/UPPER.PGM")),
            "*!!! " + Pack() + "\r\n");
  EXPECT_EQ(Contents(scratch.Path("app/sub/Mixed.Pgm")), "x = 1\r\n");
  // Each directory that receives outputs gets its own state folder with one base per output, so
  // app and app/sub have one each, while old.prg, which holds no source, has none. The link is
  // listed as a single entry with nothing below it.
  EXPECT_EQ(ListTree(scratch.Path("app")),
            (std::vector<std::string>{".prg2zarvo",
                                      ".prg2zarvo/.gitignore",
                                      ".prg2zarvo/bases",
                                      ".prg2zarvo/bases/MAIN.pgm",
                                      ".prg2zarvo/history",
                                      ".prg2zarvo/lock",
                                      ".prg2zarvo/manifest",
                                      "MAIN.pgm",
                                      "MAIN.prg",
                                      "old.prg",
                                      "old.prg/keep.txt",
                                      "sub",
                                      "sub/.prg2zarvo",
                                      "sub/.prg2zarvo/.gitignore",
                                      "sub/.prg2zarvo/bases",
                                      "sub/.prg2zarvo/bases/LOWER.pgm",
                                      "sub/.prg2zarvo/bases/Mixed.Pgm",
                                      "sub/.prg2zarvo/bases/UPPER.PGM",
                                      "sub/.prg2zarvo/history",
                                      "sub/.prg2zarvo/lock",
                                      "sub/.prg2zarvo/manifest",
                                      "sub/LOWER.pgm",
                                      "sub/LOWER.prg",
                                      "sub/Mixed.Pgm",
                                      "sub/Mixed.Prg",
                                      "sub/UPPER.PGM",
                                      "sub/UPPER.PRG",
                                      "sub/loop"}));
  // Each base is the text its output was generated as.
  EXPECT_EQ(Contents(scratch.Path("app/.prg2zarvo/bases/MAIN.pgm")),
            Contents(scratch.Path("app/MAIN.pgm")));

  // A second run finds every output as it left it.
  const RunResult again = RunPrg2zarvo({"app/MAIN.prg", "app/sub"}, scratch.path());
  // The operands name MAIN.prg and sub instead of app, which leaves out the directory old.prg.
  // Nothing fails this time, so the status is 0 where the first run gave 1.
  EXPECT_EQ(again.exit_status, 0);
  // The 14 lines read are the 11 of MAIN.prg and one from each of the three files in sub.
  EXPECT_NE(again.err.find("prg2zarvo: 4 files: 0 converted, 4 unchanged, 0 skipped, 0 failed\n"
                           "prg2zarvo: 14 lines read, 15 lines written\n"),
            std::string::npos)
      << again.err;
  // The 6 open items are 4 in MAIN.pgm and one each in LOWER.pgm and UPPER.PGM. Mixed.Pgm has
  // none, which makes it the one finished output of 4, and it is missing from the list of manual
  // work.
  EXPECT_NE(again.err.find("prg2zarvo: work left: 6 open items in the "
                           "outputs; 1 of 4 outputs finished\n"
                           "prg2zarvo: most manual work left: app/MAIN.prg (4), "
                           "app/sub/LOWER.prg (1), app/sub/UPPER.PRG (1)\n"),
            std::string::npos)
      << again.err;
}
#endif

TEST(BatchRun, LineFeedFilesKeepLineFeedLineEnds) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("LF.prg"), "USE\n  goto 5\n");
  WriteTree(scratch.Path("CRLF.prg"), "USE\r\n  goto 5\r\n");
  // No line end at all: a DOS file of one line, as the interactive run reads it.
  WriteTree(scratch.Path("ONE.prg"), "  goto 5");
  RunResult run = RunPrg2zarvo({"-v", "."}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  // Line-feed mode needs a line feed in the file as well as the absence of carriage returns. This
  // source has neither, so it counts as a DOS file: its line is closed with \r\n and no
  // lf-line-ends note is given below.
  EXPECT_EQ(Contents(scratch.Path("ONE.pgm")), "  GO 5\r\n");
  EXPECT_EQ(Contents(scratch.Path("LF.pgm")),
            "*!!! " + Use() + "\n* CLOSE TABLE ???\n  GO 5\n");
  EXPECT_EQ(Contents(scratch.Path("CRLF.pgm")),
            "*!!! " + Use() + "\r\n* CLOSE TABLE ???\r\n  GO 5\r\n");
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "CRLF.prg:1:1: warning: " + Use() + " [close-table-alias]\n"
            "LF.prg:1:1: note: file without carriage returns: read and written with line-feed "
            "line ends [lf-line-ends]\n"
            "LF.prg:1:1: warning: " + Use() + " [close-table-alias]\n");

  // By the DOS rules the whole file is one line holding its line feeds.
  run = RunPrg2zarvo({"-qq", "--dos-line-ends", "--force", "LF.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  // Both line feeds stay where they were, as ordinary bytes of the one line, and a single \r\n
  // closes it. That line matches none of the translations, so USE and goto come through as
  // written, where the first run changed both.
  EXPECT_EQ(Contents(scratch.Path("LF.pgm")), "USE\n  goto 5\n\r\n");
  EXPECT_EQ(WithoutSummary(run.err), "");
}

// NUL bytes are dropped from the lines as the interactive run drops them,
// and each line that held one gets a note where its first one stood; what
// lies behind the end-of-file mark is never read.
TEST(BatchRun, DroppedNulBytesGetANote) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("DOS.prg"), std::string("US\0E\r\n\0\0ZAP\r\nx = 1\0\r\n\x1a\0\r\n", 20));
  // The length must be given, because a string made from a bare literal would end at its first
  // NUL. Here the lines take 5, 2 and 10 bytes, 17 in all. Change the count together with the
  // text, or the file is cut short or reads past the literal.
  WriteTree(scratch.Path("LF.prg"), std::string("PACK\n\0\n  SKIP\0 2\n", 17));
  const RunResult run = RunPrg2zarvo({"-v", "."}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("DOS.pgm")),
            "*!!! " + Use() + "\r\n* CLOSE TABLE ???\r\n"
            "*!!! " + Zap() + "\r\nx = 1\r\n");
  // The second source line holds nothing but a NUL. It becomes an empty line and is not removed,
  // so the lines after it keep their numbers.
  EXPECT_EQ(Contents(scratch.Path("LF.pgm")),
            "*!!! " + Pack() + "\n\n  SKIP 2\n");
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "DOS.prg:1:1: warning: " + Use() + " [close-table-alias]\n"
            "DOS.prg:1:3: note: NUL bytes dropped from the line [nul-dropped]\n"
            "DOS.prg:2:1: note: NUL bytes dropped from the line [nul-dropped]\n"
            "DOS.prg:2:1: warning: " + Zap() + " [zap-removed]\n"
            "DOS.prg:3:6: note: NUL bytes dropped from the line [nul-dropped]\n"
            "LF.prg:1:1: note: file without carriage returns: read and written with line-feed "
            "line ends [lf-line-ends]\n"
            "LF.prg:1:1: warning: " + Pack() + " "
            "[pack-removed]\n"
            "LF.prg:2:1: note: NUL bytes dropped from the line [nul-dropped]\n"
            "LF.prg:3:7: note: NUL bytes dropped from the line [nul-dropped]\n");
}

#ifndef _WIN32  // a POSIX shell
TEST(BatchRun, FilterModeConvertsStandardInput) {
  // The third argument is the text given on standard input. Its last line has no line end, and the
  // output closes it with \r\n like the others.
  RunResult run = RunPrg2zarvo({"-v", "-"}, "", "DO WHILE .T.\r\n  ZAP\r\nENDDO");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "WHILE .T.\r\n  *!!! " + Zap() + "\r\nENDWHILE\r\n");
  EXPECT_EQ(WithoutSummary(run.err),
            "<stdin>:2:3: warning: " + Zap() + " [zap-removed]\n");

  // From a pipe, which can be read only once, line-feed text still counts as such.
  ScratchDirectory scratch;
  // The doubled backslashes leave \n for the shell's printf to turn into line feeds. The two
  // streams go to separate files, so that the converted text and the messages can be compared
  // apart. The status tested next is that of the converter, the last command of the pipe.
  const std::string command = "printf 'USE\\n  zap\\n' | " + std::string(PRG2ZARVO_BINARY) +
                              " -v - >" + (scratch.Path("out")) + " 2>" + (scratch.Path("err"));
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Contents(scratch.Path("out")),
            "*!!! " + Use() + "\n* CLOSE TABLE ???\n"
            "  *!!! " + Zap() + "\n");
  EXPECT_EQ(WithoutSummary(Contents(scratch.Path("err"))),
            "<stdin>:1:1: note: file without carriage returns: read and written with line-feed "
            "line ends [lf-line-ends]\n"
            "<stdin>:1:1: warning: " + Use() + " [close-table-alias]\n"
            "<stdin>:2:3: warning: " + Zap() + " [zap-removed]\n");
}
#endif

// An output a person edited is kept while its source gives the same
// conversion; one prg2zarvo did not write is adopted, kept as an edit of
// the conversion; --force writes the conversion over both, keeping what
// they held beside them.
TEST(BatchRun, KeepsOutputsEditedByHand) {
  // The three sources stand for three states of an output: M.pgm is made by the first run, N.pgm
  // exists with other text, and O.pgm exists with just the text its conversion gives.
  ScratchDirectory scratch;
  WriteTree(scratch.Path("M.prg"), "ZAP\r\n");
  WriteTree(scratch.Path("N.prg"), "x\r\n");
  WriteTree(scratch.Path("N.pgm"), "written by someone else\r\n");
  WriteTree(scratch.Path("O.prg"), "y\r\n");
  WriteTree(scratch.Path("O.pgm"), "y\r\n");  // not ours, but already the conversion

  RunResult run = RunPrg2zarvo({"-v", "."}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  // Taking over an unknown output is reported but is no failure. O.pgm already matches its
  // conversion, so it is not mentioned.
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "M.prg:1:1: warning: " + Zap() + " [zap-removed]\n"
            "prg2zarvo: N.pgm: kept as edited: prg2zarvo has no record of it, so the conversion "
            "of its source as it stands is taken for its base; changes of the source before this "
            "run are not merged into it\n");
  EXPECT_EQ(Contents(scratch.Path("N.pgm")), "written by someone else\r\n");

  const std::string finished = "* ZAP done by hand\r\n";
  WriteTree(scratch.Path("M.pgm"), finished);
  // N.prg is left out on purpose: its output also differs from the conversion and would count as a
  // second edited one. M.pgm is the one edited output here and O.pgm the one unchanged.
  run = RunPrg2zarvo({"M.prg", "O.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("0 converted, 1 unchanged, 1 edited, 0 merged, 0 conflicts, 0 skipped, "
                         "0 failed"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Contents(scratch.Path("M.pgm")), finished);
  // --no-merge has no merge to refuse here.
  EXPECT_EQ(RunPrg2zarvo({"-qq", "--no-merge", "M.prg"}, scratch.path()).exit_status, 0);

  run = RunPrg2zarvo({"-qq", "--force", "M.prg", "N.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(Contents(scratch.Path("M.pgm")), "*!!! " + Zap() + "\r\n");
  EXPECT_EQ(Contents(scratch.Path("N.pgm")), "x\r\n");
  // The replaced text is kept under a numbered name beside the output, starting at 1. Both the
  // edited output and the one that was never ours get such a copy.
  EXPECT_EQ(Contents(scratch.Path("M.pgm.~1~")), finished);
  EXPECT_EQ(Contents(scratch.Path("N.pgm.~1~")), "written by someone else\r\n");
  // Once written with --force, the outputs are known.
  EXPECT_EQ(RunPrg2zarvo({"-qq", "."}, scratch.path()).exit_status, 0);
}

// The manifest decides which outputs may be overwritten, so nobody who may
// not write the outputs may write it either.
#ifndef _WIN32  // the file creation mask
TEST(BatchRun, ManifestIsNoMoreWritableThanTheOutputs) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("M.prg"), "x\r\n");
  test_support::RunRequest request;
  request.args = {"-qq", "."};
  request.directory = scratch.path();
  // Fixing the mask makes the expected modes independent of the account that runs the tests: files
  // created with 0666 end up as 0644 under 022. The setup returns true to say that it succeeded
  // and the run may go on.
  request.setup = [] {
    umask(022);
    return true;
  };
  ASSERT_EQ(test_support::RunBinary(request).exit_status, 0);
  struct stat output, manifest;
  ASSERT_EQ(stat(scratch.Path("M.pgm").c_str(), &output), 0);
  ASSERT_EQ(stat(scratch.Path(".prg2zarvo/manifest").c_str(), &manifest), 0);
  // Masking with 0777 removes the file type bits that st_mode also carries. Both files are held to
  // the exact mode, so a manifest that is stricter than the outputs fails here as well.
  EXPECT_EQ(output.st_mode & 0777, 0644u);
  EXPECT_EQ(manifest.st_mode & 0777, 0644u);
}
#endif

TEST(BatchRun, ShortenedKeywordsAreWarnedAboutAndExpandedOnRequest) {
  ScratchDirectory scratch;
  // ENDDATE begins like a keyword but is a variable being assigned. It must draw no warning and
  // must stay as it is in both runs.
  const std::string source = "    SELE 2\r\nREST SCRE\r\nENDDATE = x\r\n";
  WriteTree(scratch.Path("A.prg"), source);
  RunResult run = RunPrg2zarvo({"-v", "A.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "A.prg:1:5: warning: 'SELE' is an abbreviation of SELECT, which is not translated; "
            "write it in full or convert with --expand-abbreviations [abbreviated-keyword]\n"
            "A.prg:2:1: warning: 'REST SCRE' is an abbreviation of RESTORE SCREEN, which is not "
            "translated; write it in full or convert with --expand-abbreviations "
            "[abbreviated-keyword]\n");
  EXPECT_EQ(Contents(scratch.Path("A.pgm")), source);

  // A.pgm was made without this option. A setting named on the command line counts as accepted, so
  // the output is converted anew without --accept-settings.
  run = RunPrg2zarvo({"-v", "--expand-abbreviations", "A.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "A.prg:1:5: warning: " + SelectTwo() + " [select-alias]\n"
            "A.prg:1:5: note: 'SELE' is an abbreviation of SELECT, written in full before "
            "translation [abbreviated-keyword]\n"
            "A.prg:2:1: note: 'REST SCRE' is an abbreviation of RESTORE SCREEN, written in full "
            "before translation [abbreviated-keyword]\n");
  // The indent of the SELE line is kept in front of the warning comment. RESTORE SCREEN also gains
  // its FROM clause, which shows that the expanded keyword went through the translation and was
  // not merely spelled out.
  EXPECT_EQ(Contents(scratch.Path("A.pgm")),
            "    *!!! " + SelectTwo() + "\r\nRESTORE SCREEN FROM tmp_scrn_buf\r\n"
            "ENDDATE = x\r\n");
}

#ifndef _WIN32  // a symbolic link made at will
TEST(BatchRun, NeverWritesASource) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("X.prg"), "ZAP\r\n");
  // The directory is made beforehand so that the link can wait at the very path where the run will
  // put its output.
  mkdir((scratch.Path("out")).c_str(), 0777);
  ASSERT_EQ(symlink("../X.prg", (scratch.Path("out/X.pgm")).c_str()), 0);
  // The output path leads through the link back to the source, so writing to it would replace
  // X.prg with its own conversion. --force is given to show that even it does not lift this rule.
  const RunResult run = RunPrg2zarvo({"-qq", "--force", "-o", "out", "X.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  // The whole of standard error is compared: -qq silences warnings and the summary, but not the
  // report of a file that failed.
  EXPECT_EQ(run.err, "prg2zarvo: out/X.pgm: not written: it is a source file\n");
  EXPECT_EQ(Contents(scratch.Path("X.prg")), "ZAP\r\n");
}
#endif

TEST(BatchRun, DryRunWritesNothing) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/M.prg"), "ZAP\r\nx\r\n");
  const RunResult run = RunPrg2zarvo({"-n", "--diff", "-o", "out", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  // The header has the form of a git copy, since the source stays and the output is a new file
  // beside it. Body lines keep the carriage returns of the file. The hunk covers 2 lines on each
  // side: ZAP is replaced and x is context.
  EXPECT_EQ(run.out,
            "diff --git a/app/M.prg b/out/app/M.pgm\ncopy from app/M.prg\ncopy to out/app/M.pgm\n"
            "--- a/app/M.prg\n+++ b/out/app/M.pgm\n@@ -1,2 +1,2 @@\n-ZAP\r\n"
            "+*!!! " + Zap() + "\r\n x\r\n");
  EXPECT_NE(run.err.find("app/M.prg:1:1: warning: " + Zap() + " [zap-removed]\n"
                         "prg2zarvo: 1 file (dry run: nothing written): 1 converted"),
            std::string::npos)
      << run.err;
  // Neither the output directory nor a state folder may appear, so a dry run leaves no record that
  // a later run could take into account.
  EXPECT_EQ(ListTree(scratch.path()), (std::vector<std::string>{"app", "app/M.prg"}));
}

TEST(BatchRun, OutputDirectoryMapsLikeCpAndEmptyOperandsAreNamed) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("home/me/app/sub/X.prg"), "ZAP\r\n");
  WriteTree(scratch.Path("home/me/app/ONE.prg"), "x\r\n");
  WriteTree(scratch.Path("home/me/other/TWO.prg"), "x\r\n");
  WriteTree(scratch.Path("home/me/empty/notes.txt"), "");
  WriteTree(scratch.Path("none/keep"), "");
  // A directory operand keeps its last name below the output directory, so home/me/app/sub/X.prg
  // goes to out/app/sub/X.pgm. A file operand goes straight into it, as out/TWO.pgm.
  const RunResult run = RunPrg2zarvo({"-q", "-o", scratch.Path("out"), scratch.Path("home/me/app"),
                                      scratch.Path("home/me/other/TWO.prg"), "home/me/empty"},
                                     scratch.path());
  // An operand without program files is only a remark as long as another operand gives something
  // to convert.
  EXPECT_EQ(run.exit_status, 0);
  // Each path is shown the way its operand was written: absolute for app, relative for empty.
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "prg2zarvo: home/me/empty: no program file (*.prg) found in it\n" +
                scratch.Path("home/me/app/sub/X.prg") +
                ":1:1: warning: " + Zap() + " [zap-removed]\n");
  EXPECT_EQ(ListTree(scratch.Path("out")),
            (std::vector<std::string>{".prg2zarvo",
                                      ".prg2zarvo/.gitignore",
                                      ".prg2zarvo/bases",
                                      ".prg2zarvo/bases/TWO.pgm",
                                      ".prg2zarvo/history",
                                      ".prg2zarvo/lock",
                                      ".prg2zarvo/manifest",
                                      "TWO.pgm",
                                      "app",
                                      "app/.prg2zarvo",
                                      "app/.prg2zarvo/.gitignore",
                                      "app/.prg2zarvo/bases",
                                      "app/.prg2zarvo/bases/ONE.pgm",
                                      "app/.prg2zarvo/history",
                                      "app/.prg2zarvo/lock",
                                      "app/.prg2zarvo/manifest",
                                      "app/ONE.pgm",
                                      "app/sub",
                                      "app/sub/.prg2zarvo",
                                      "app/sub/.prg2zarvo/.gitignore",
                                      "app/sub/.prg2zarvo/bases",
                                      "app/sub/.prg2zarvo/bases/X.pgm",
                                      "app/sub/.prg2zarvo/history",
                                      "app/sub/.prg2zarvo/lock",
                                      "app/sub/.prg2zarvo/manifest",
                                      "app/sub/X.pgm"}));

  // Nothing to convert at all is a failure.
  const RunResult empty = RunPrg2zarvo({"-q", "none", "home/me/empty"}, scratch.path());
  EXPECT_EQ(empty.exit_status, 1);
  EXPECT_EQ(WithoutSummary(empty.err),
            "prg2zarvo: none: no program file (*.prg) found in it\n"
            "prg2zarvo: home/me/empty: no program file (*.prg) found in it\n");
}

#ifndef _WIN32  // names with control bytes, which Windows refuses
TEST(BatchRun, NamesHoldingControlBytesAreQuotedWherePrinted) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/esc\033]0;owned\a.prg"), "zap\r\n");
  // Printed as it is, this name would break the line and leave a second one that reads like a real
  // diagnostic for fake.prg.
  WriteTree(scratch.Path("app/nl\nfake.prg:9:9: note: forged.prg"), "zap\r\n");
  WriteTree(scratch.Path("app/cr\rbad.prg/keep"), "");
  const RunResult run = RunPrg2zarvo({"--diff", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  // The messages quote no file text, so a carriage return can be looked for here too. The diff
  // ends its body lines with the file's own \r\n, which is why the check on standard output leaves
  // that byte out.
  EXPECT_EQ(run.err.find_first_of("\a\r\033"), std::string::npos) << run.err;
  // The text is compared uncut, with the output places in parentheses and the summary, because
  // names are printed there as well and need the same quoting. The directory counts as the third
  // file and as the one failure, but adds nothing to the lines read.
  EXPECT_EQ(run.err,
            "prg2zarvo: \"app/cr\\rbad.prg\": Is a directory\n"
            "\"app/esc\\033]0;owned\\a.prg\":1:1: warning: " + Zap() + " "
            "[zap-removed] (\"app/esc\\033]0;owned\\a.pgm\":1)\n"
            "\"app/nl\\nfake.prg:9:9: note: forged.prg\":1:1: warning: " + Zap() + " [zap-removed] "
            "(\"app/nl\\nfake.prg:9:9: note: forged.pgm\":1)\n"
            "prg2zarvo: 3 files: 2 converted, 0 unchanged, 0 skipped, 1 failed\n"
            "prg2zarvo: 2 lines read, 2 lines written\n"
            "prg2zarvo: diagnostics by rule: zap-removed 2\n"
            "prg2zarvo: work left: 2 open items in the outputs; 0 of 2 "
            "outputs finished\n"
            "prg2zarvo: most manual work left: \"app/esc\\033]0;owned\\a.prg\" (1), "
            "\"app/nl\\nfake.prg:9:9: note: forged.prg\" (1)\n");
  // The diff quotes names as git does; no line of it is forged.
  EXPECT_EQ(run.out.find_first_of("\a\033"), std::string::npos);
  EXPECT_NE(run.out.find("diff --git \"a/app/esc\\033]0;owned\\a.prg\" "
                         "\"b/app/esc\\033]0;owned\\a.pgm\"\n"),
            std::string::npos)
      << run.out;
  // The leading \n makes sure the header starts a line of its own. The tab after the name is what
  // git writes in these headers when a name contains blanks, as this one does.
  EXPECT_NE(run.out.find("\n+++ \"b/app/nl\\nfake.prg:9:9: note: forged.pgm\"\t\n"),
            std::string::npos)
      << run.out;
}
#endif

#ifndef _WIN32  // a file no other user may read
TEST(BatchRun, ReportsBadFilesAndGoesOn) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("A.prg"), "ZAP\r\n");
  WriteTree(scratch.Path("B.prg"), "PACK\r\n");
  WriteTree(scratch.Path("C.prg"), "x\r\n");
  chmod((scratch.Path("B.prg")).c_str(), 0);
  // The run continues as another user, who must still be able to create the outputs and the state
  // folder in this directory.
  chmod(scratch.path().c_str(), 0777);
  test_support::RunRequest request;
  request.args = {"-v", ".", "missing.prg"};
  request.directory = scratch.path();
  // Root reads every file: the run drops its rights first.
  request.setup = [] { return test_support::BecomeUser(); };
  const RunResult run = test_support::RunBinary(request);
  // Without the change of user, root would read B.prg in spite of its mode and the expectations
  // below could not hold, so the test is skipped and not failed.
  if (run.setup_failed) GTEST_SKIP() << "cannot drop root rights here";
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "A.prg:1:1: warning: " + Zap() + " [zap-removed]\n"
            "prg2zarvo: B.prg: Permission denied\n"
            "prg2zarvo: missing.prg: No such file or directory\n");
  EXPECT_TRUE(test_support::PathExists(scratch.Path("A.pgm")));
  // A source that cannot be read must not leave an empty output behind. C.pgm, checked next, comes
  // after it in the order of the walk and shows that the run went on.
  EXPECT_FALSE(test_support::PathExists(scratch.Path("B.pgm")));
  EXPECT_TRUE(test_support::PathExists(scratch.Path("C.pgm")));
}
#endif

TEST(BatchRun, UsageErrorsAndInformation) {
  RunResult run = RunPrg2zarvo({"--x"});
  // A wrong command line gives 2, which callers can tell from the 1 of a run in which some file
  // failed.
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "prg2zarvo: unknown option '--x'\nTry 'prg2zarvo --help' for more information.\n");

  run = RunPrg2zarvo({"--help"});
  EXPECT_EQ(run.exit_status, 0);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with this line.
  EXPECT_EQ(run.out.rfind("Usage: prg2zarvo [OPTION]... PATH...\n", 0), 0u);
  EXPECT_EQ(run.err, "");

  run = RunPrg2zarvo({"--version"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out.rfind("prg2zarvo ", 0), 0u);

  run = RunPrg2zarvo({"--list-rules"});
  EXPECT_EQ(run.exit_status, 0);
  std::size_t lines = 0;
  for (const RuleInfo& rule : ReportedRules()) {
    SCOPED_TRACE(rule.id);
    // The blank after the id keeps it from being found as the mere beginning of a longer id.
    EXPECT_NE(run.out.find(std::string(rule.id) + " "), std::string::npos);
    ++lines;
  }
  // With one line break per reported rule, the list can hold no heading and no rule beyond those
  // looked up above. The cast is there because std::count returns a signed number while lines is
  // unsigned.
  EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')), lines);
}

}  // namespace
}  // namespace prg2zarvo
