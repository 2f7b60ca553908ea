// The batch front end on a terminal (a pseudo-terminal of a fixed size):
// the progress line fits the width, also after a resize, and leaves no
// pieces among the diagnostics; colour on a terminal, and never into a file
// or pipe unless asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/report/progress.h"
#include "support/plain_conversion.h"
#include "support/printable.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Printable;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::TerminalSession;
using test_support::TerminalSetup;
using test_support::WriteTree;

constexpr std::string_view kErase = "\r\033[K";

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  return columns;
}

// What the terminal showed: the progress lines drawn (each after an erase,
// up to the next carriage return) and everything else, erases taken out.
struct Transcript {
  std::vector<std::string> progress;
  std::string rest;
};

Transcript Split(std::string_view transcript) {
  Transcript split;
  for (;;) {
    const std::size_t erase = transcript.find(kErase);
    split.rest += transcript.substr(0, erase);
    if (erase == std::string_view::npos) break;
    transcript.remove_prefix(erase + kErase.size());
    if (!transcript.empty() && transcript[0] == '[') {
      const std::size_t end = std::min(transcript.find('\r'), transcript.size());
      split.progress.emplace_back(transcript.substr(0, end));
      transcript.remove_prefix(end);
    }
  }
  return split;
}

// A setup for the batch front end with `args`, colour left to it.
TerminalSetup Batch(std::vector<std::string> args, int columns) {
  TerminalSetup setup;
  setup.args = std::move(args);
  setup.columns = columns;
  setup.environment = {"TERM=xterm", "NO_COLOR"};
  return setup;
}

const char kLongPath[] =
    "app/a_directory_with_a_rather_long_name/and_another_one_below_it/MAIN_PROGRAM.prg";

TEST(ProgressLine, FitsTheWidthCuttingTheMiddleOfThePath) {
  const struct {
    std::string path;
    int columns;
    std::string line;
  } kCases[] = {
      {"app/MAIN.prg", 80, "[3/12] app/MAIN.prg"},
      {"app/MAIN.prg", 0, "[3/12] app/MAIN.prg"},
      {"app/MAIN.prg", 20, "[3/12] app/MAIN.prg"},
      {"app/MAIN.prg", 19, "[3/12] ap...IN.prg"},
      {"app/sub/deeper/MAIN.prg", 22, "[3/12] app...MAIN.prg"},
      // Characters, not bytes, and never half of one.
      {"\xC3\x84\xC3\x84\xC3\x84/\xC3\x84\xC3\x84\xC3\x84.prg", 18,
       "[3/12] \xC3\x84\xC3\x84...\xC3\x84.prg"},
      // Quoted as everywhere else.
      {"a\033b.prg", 80, "[3/12] \"a\\033b.prg\""},
      // Too narrow for a cut path: the end goes.
      {"app/MAIN.prg", 11, "[3/12] app"},
      {"app/MAIN.prg", 3, "[3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Printable(c.path) + " in " + std::to_string(c.columns));
    const std::string line = ProgressLine(3, 12, c.path, c.columns);
    EXPECT_EQ(Printable(line), Printable(c.line));
    if (c.columns > 0) {
      EXPECT_LE(Columns(line), static_cast<std::size_t>(c.columns - 1));
    }
  }
}

TEST(TerminalManners, ProgressFitsTheTerminalAndLeavesNoPieces) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path(kLongPath), "ZAP\r\n");
  WriteTree(scratch.Path("app/SHORT.prg"), "USE\r\n");
  WriteTree(scratch.Path("app/title\033]0;x\a.prg"), "x\r\n");
  const std::vector<std::string> args = {"-n", "-j", "1", "app"};
  TerminalSession session;
  ASSERT_TRUE(session.Start(scratch.path(), Batch(args, 70)));
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.exit_status(), 0);

  const Transcript shown = Split(session.transcript());
  ASSERT_EQ(shown.progress.size(), 3u) << Printable(session.transcript());
  for (const std::string& line : shown.progress) {
    SCOPED_TRACE(Printable(line));
    EXPECT_LE(Columns(line), 69u);
    EXPECT_EQ(line.find('\033'), std::string::npos);
  }
  EXPECT_EQ(shown.progress[0], "[1/3] app/SHORT.prg");
  EXPECT_EQ(shown.progress[1],
            "[2/3] app/a_directory_with...nd_another_one_below_it/MAIN_PROGRAM.prg");
  EXPECT_EQ(shown.progress[2], "[3/3] \"app/title\\033]0;x\\a.prg\"");

  // Besides the progress line, the terminal shows exactly what a pipe gets
  // with colour asked for: diagnostics in colour, the summary, nothing else.
  std::vector<std::string> coloured = args;
  coloured.insert(coloured.begin(), "--color=always");
  const RunResult piped = RunPrg2zarvo(coloured, scratch.path());
  EXPECT_NE(
      piped.err.find("\033[1m" + std::string(kLongPath) + ":1:1:\033[m \033[1;35mwarning:\033[m " +
                     test_support::PlainWarning("ZAP") + " [\033[1;35mzap-removed\033[m]\n"),
      std::string::npos)
      << Printable(piped.err);
  EXPECT_EQ(Printable(shown.rest), Printable(piped.err));
}

TEST(TerminalManners, ProgressIsDrawnAgainWhenTheTerminalNarrows) {
  ScratchDirectory scratch;
  // Ahead of standard input in the order of the paths: its line stays up
  // while the run waits for standard input.
  const std::string first = "0_a_first_directory_with_a_long_name/THE_FIRST_PROGRAM.prg";
  WriteTree(scratch.Path(first), "x\r\n");
  TerminalSession session;
  ASSERT_TRUE(session.Start(scratch.path(), Batch({"-n", first, "-"}, 100)));
  ASSERT_TRUE(session.WaitForOutput("[1/2] 0_a_first"));
  const std::size_t before_resize = session.transcript().size();
  session.Resize(40, 24);
  ASSERT_TRUE(session.WaitForOutput("\r\033[K[1/2] ", before_resize))
      << Printable(session.transcript());
  session.Type("\x04");  // standard input ends
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.exit_status(), 0);

  const Transcript after = Split(session.transcript().substr(before_resize));
  ASSERT_FALSE(after.progress.empty());
  EXPECT_EQ(after.progress[0], "[1/2] 0_a_first_...HE_FIRST_PROGRAM.prg");
  EXPECT_LE(Columns(after.progress[0]), 39u);
}

TEST(TerminalManners, ColourOnlyOnATerminalOrWhenAsked) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("A.prg"), "ZAP\r\n");
  const std::string colour = "\033[1;35m";
  // Into pipes: no escape byte at all, unless asked.
  RunResult piped = RunPrg2zarvo({"--diff", "A.prg"}, scratch.path());
  EXPECT_EQ(piped.err.find('\033'), std::string::npos) << Printable(piped.err);
  EXPECT_EQ(piped.out.find('\033'), std::string::npos);
  piped = RunPrg2zarvo({"--color", "-n", "A.prg"}, scratch.path());
  EXPECT_NE(piped.err.find(colour), std::string::npos);

  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    bool coloured;
  } kCases[] = {
      {{"-n", "A.prg"}, {"TERM=xterm", "NO_COLOR"}, true},
      {{"-n", "A.prg"}, {"TERM=xterm", "NO_COLOR=1"}, false},
      {{"-n", "A.prg"}, {"TERM=dumb", "NO_COLOR"}, false},
      {{"-n", "--color=never", "A.prg"}, {"TERM=xterm", "NO_COLOR"}, false},
      {{"-n", "--color=always", "A.prg"}, {"TERM=xterm", "NO_COLOR=1"}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[1] + " " + c.environment[1]);
    TerminalSetup setup;
    setup.args = c.args;
    setup.environment = c.environment;
    TerminalSession session;
    ASSERT_TRUE(session.Start(scratch.path(), setup));
    ASSERT_TRUE(session.WaitForEnd());
    EXPECT_EQ(session.transcript().find(colour) != std::string::npos, c.coloured)
        << Printable(session.transcript());
  }
}

}  // namespace
}  // namespace prg2zarvo
