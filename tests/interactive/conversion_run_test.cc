/*
 * Runs the whole conversion against a scripted console and a file system held in memory. Each test
 * scripts the replies and sets up files or failures, calls RunConversion once per case, then
 * compares the exit status, the console transcript, the files' bytes or the log of opens and
 * closes. The log is compared in order, so it also shows which paths were tried and that whatever
 * was opened is closed again. Transcripts are compared as exact text, so a changed message or an
 * extra blank line fails here.
 */
#include "interactive/conversion_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interactive/dialogue.h"
#include "support/fakes.h"

namespace prg2zarvo {
namespace {

using test_support::MemoryFileSystem;
using test_support::ScriptedConsole;

using Log = std::vector<std::string>;

const std::string kBanner =
    "<clear>"
    "dBASE III/Clipper To Zarvo Conversion Utility\r\n" +
    std::string(kCreditsLine) +
    "\r\n"
    "May 19 1988\r\n"
    " \r\n";
const std::string kPromptText(kPrompt);

// The reply is echoed with its blanks, but they are dropped before the file name is formed.
TEST(RunConversion, NormalRunShowsBannerPromptAndReplyOnly) {
  ScriptedConsole console({"  Main  "});
  MemoryFileSystem files;
  files.files["Main.prg"] = "x = 1\r\n  y = 2\r\n";
  // Longer than the 16 new bytes, so an output that was not emptied on opening would show a
  // leftover tail.
  files.files["Main.pgm"] = "former contents, longer than the new ones\r\n";
  EXPECT_EQ(RunConversion(console, files), 0);
  EXPECT_EQ(console.transcript(), kBanner + kPromptText + "  Main  \r\n");
  EXPECT_EQ(files.files["Main.pgm"], "x = 1\r\n  y = 2\r\n");
  EXPECT_EQ(files.log,
            (Log{"read Main.prg", "write Main.pgm", "close Main.pgm", "close Main.prg"}));
}

// A source that begins with the end mark has no lines, just like an empty one. The run still
// succeeds, and the old output is emptied.
TEST(RunConversion, EmptySourceGivesEmptyOutput) {
  for (const char* source : {"", "\x1a then nothing"}) {
    SCOPED_TRACE(source);
    ScriptedConsole console({"e"});
    MemoryFileSystem files;
    files.files["e.prg"] = source;
    files.files["e.pgm"] = "old";
    EXPECT_EQ(RunConversion(console, files), 0);
    EXPECT_EQ(files.files["e.pgm"], "");
  }
}

// No file exists here, so each run stops at its first open and the log shows the path made from
// the reply. The extension is added even to a blank reply or to one that already has it.
TEST(RunConversion, EmptyReplyAndTypedExtension) {
  const struct {
    const char* reply;
    const char* source_path;
  } cases[] = {{"", ".prg"}, {"   ", ".prg"}, {"Main.prg", "Main.prg.prg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply: [") + c.reply + "]");
    ScriptedConsole console({c.reply});
    MemoryFileSystem files;
    EXPECT_EQ(RunConversion(console, files), 1);
    EXPECT_EQ(files.log, Log{std::string("read ") + c.source_path});
  }
}

TEST(RunConversion, MissingSourceWaitsForAKeyOnTheKeyboard) {
  ScriptedConsole console({"nosuch"}, /*redirected=*/false);
  MemoryFileSystem files;
  // The source is opened before the output, so a missing source must leave an earlier output as it
  // was.
  files.files["nosuch.pgm"] = "kept";
  EXPECT_EQ(RunConversion(console, files), 1);
  EXPECT_EQ(console.transcript(), kBanner + kPromptText +
                                      "nosuch\r\n"
                                      "\r\n"
                                      "File not found while opening nosuch.prg\r\n"
                                      "\r\n"
                                      "Hit any key to return to system<key>\r\n");
  EXPECT_EQ(files.log, Log{"read nosuch.prg"});
  EXPECT_EQ(files.files["nosuch.pgm"], "kept");
}

TEST(RunConversion, RedirectedConsoleGetsNoKeyWait) {
  ScriptedConsole console({"sub/x"});
  MemoryFileSystem files;
  // A missing directory is reported as a path, not as a file, that was not found.
  files.missing_directories.insert("sub");
  EXPECT_EQ(RunConversion(console, files), 1);
  EXPECT_EQ(console.transcript(),
            kBanner + kPromptText + "sub/x\r\n\r\nPath not found while opening sub/x.prg\r\n");
}

TEST(RunConversion, OutputThatCannotBeOpenedClosesTheSource) {
  ScriptedConsole console({"x"});
  MemoryFileSystem files;
  files.files["x.prg"] = "x = 1\r\n";
  files.open_errors["x.pgm"] = SystemError(ErrorKind::kTooManyFiles);
  EXPECT_EQ(RunConversion(console, files), 1);
  // The failed open of the output is logged too, but with no close to match it; only the source is
  // left to close.
  EXPECT_EQ(files.log, (Log{"read x.prg", "write x.pgm", "close x.prg"}));
  EXPECT_EQ(console.transcript(),
            kBanner + kPromptText + "x\r\n\r\nToo many files while opening x.pgm\r\n");
}

TEST(RunConversion, FullDiskKeepsWhatFitted) {
  ScriptedConsole console({"big"}, /*redirected=*/false);
  MemoryFileSystem files;
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "x = " + std::to_string(i) + "\r\n";
  files.files["big.prg"] = source;
  // The source is 208890 bytes long, so the room runs out midway. The first 10100 lines take 99990
  // bytes, and the last 10 that fit end just before the line feed of "x = 10100".
  files.disk_room = 100000;
  EXPECT_EQ(RunConversion(console, files), 1);
  EXPECT_EQ(files.files["big.pgm"], source.substr(0, 100000));
  EXPECT_EQ(files.log, (Log{"read big.prg", "write big.pgm", "close big.pgm", "close big.prg"}));
  const std::string report = console.transcript().substr(kBanner.size() + kPromptText.size());
  // Only the start is compared, because the line number in the report is left open.
  EXPECT_EQ(report.rfind("big\r\n\r\nDisk full while writing big.pgm at line ", 0), 0u) << report;
  EXPECT_NE(report.find("\r\n\r\nHit any key to return to system<key>\r\n"), std::string::npos)
      << report;
}

TEST(RunConversion, FullDiskAtTheLastFlush) {
  ScriptedConsole console({"small"});
  MemoryFileSystem files;
  files.files["small.prg"] = "x = 1\r\ny = 2\r\n";
  // The first line takes 7 of the 9 bytes, which leaves room for "y " alone. The report names no
  // line here, unlike the one for a disk that fills midway.
  files.disk_room = 9;
  EXPECT_EQ(RunConversion(console, files), 1);
  EXPECT_EQ(files.files["small.pgm"], "x = 1\r\ny ");
  EXPECT_EQ(console.transcript(),
            kBanner + kPromptText + "small\r\n\r\nDisk full while writing small.pgm\r\n");
}

TEST(RunConversion, InputPastEndOfFile) {
  // The comma makes the reply unacceptable, so the prompt comes again. The script has no second
  // reply, and the run ends before any file is opened.
  ScriptedConsole console({"A,B"});
  MemoryFileSystem files;
  EXPECT_EQ(RunConversion(console, files), 1);
  EXPECT_EQ(console.transcript(), kBanner + kPromptText + "A,B\r\nRedo from start\r\n" +
                                      kPromptText +
                                      "\r\nInput past end of file while reading the reply\r\n");
  EXPECT_TRUE(files.log.empty());
}

// A name typed in other case than the file's is found as DOS found it: the
// file's own name is converted, and the output takes its case. The dialogue
// is the same as for the exact name.
TEST(RunConversion, FindsTheSourceWhateverTheCaseOfItsName) {
  const struct {
    const char* reply;
    std::vector<std::string> present;
    Log log;  // the opens and closes, or the one failed open
  } cases[] = {
      {"MOD1D",
       {"MOD1D.PRG"},
       {"read MOD1D.prg", "read MOD1D.PRG", "write MOD1D.PGM", "close MOD1D.PGM",
        "close MOD1D.PRG"}},
      {"mod1d",
       {"Mod1D.Prg"},
       {"read mod1d.prg", "read Mod1D.Prg", "write Mod1D.Pgm", "close Mod1D.Pgm",
        "close Mod1D.Prg"}},
      {"sub/main",
       {"SUB/MAIN.PRG"},
       {"read sub/main.prg", "read SUB/MAIN.PRG", "write SUB/MAIN.PGM", "close SUB/MAIN.PGM",
        "close SUB/MAIN.PRG"}},
      // The exact name wins over one in other case.
      {"Main",
       {"Main.prg", "MAIN.PRG"},
       {"read Main.prg", "write Main.pgm", "close Main.pgm", "close Main.prg"}},
      // Two names in other case and none exact: which was meant is unknown.
      {"main", {"Main.prg", "MAIN.PRG"}, {"read main.prg"}},
      {"nosuch", {"other.prg"}, {"read nosuch.prg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    ScriptedConsole console({c.reply});
    MemoryFileSystem files;
    for (const std::string& path : c.present) files.files[path] = "DO WHILE .T.\r\n";
    // A failed search logs its one failed open and nothing else, so a longer log means that a
    // source was found.
    const bool found = c.log.size() > 1;
    EXPECT_EQ(RunConversion(console, files), found ? 0 : 1);
    EXPECT_EQ(files.log, c.log);
    const std::string shown = kBanner + kPromptText + c.reply + "\r\n";
    if (found) {
      EXPECT_EQ(console.transcript(), shown);
      // Behind a failed first open, entry 2 is the write. For the exact name it is the close of
      // the same output, and "close " is as long as "write ", so the path comes out the same.
      const std::string written = c.log[2].substr(std::string("write ").size());
      EXPECT_EQ(files.files[written], "WHILE .T.\r\n");
    } else {
      EXPECT_EQ(console.transcript(),
                shown + "\r\nFile not found while opening " + c.reply + ".prg\r\n");
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
