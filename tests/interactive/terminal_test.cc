// The interactive run of the real binary on a pseudo-terminal, as a person at
// the keyboard sees it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "interactive/dialogue.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::TerminalSession;
using test_support::WriteFile;

// ESC [2J erases the whole display and ESC [H puts the cursor in the top left corner. The
// transcript is compared as raw bytes, so both sequences count.
const std::string kClearScreen = "\x1b[2J\x1b[H";
const std::string kPromptText(kPrompt);

// All that the run has written by the time it first asks for a reply. The prompt ends without a
// line break, so the echo of the reply follows on the same line.
std::string Screen() {
  return kClearScreen + "dBASE III/Clipper To Zarvo Conversion Utility\r\n" +
         std::string(kCreditsLine) + "\r\nMay 19 1988\r\n \r\n" + kPromptText;
}

TEST(Terminal, RedoFromStartAndKeyWaitAfterAFailure) {
  ScratchDirectory dir;
  TerminalSession session;
  ASSERT_TRUE(session.Start(dir.path()));
  ASSERT_TRUE(session.WaitForOutput(kPromptText)) << session.transcript();
  EXPECT_EQ(session.transcript(), Screen());

  // Searching from here keeps the first prompt from satisfying the wait for the second one.
  std::size_t mark = session.transcript().size();
  // In raw mode the echo comes from the program; keys sent earlier could be echoed by the terminal
  // itself and spoil the comparison.
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("A,B\r");
  ASSERT_TRUE(session.WaitForOutput(kPromptText, mark)) << session.transcript();
  EXPECT_EQ(session.transcript().substr(mark), "A,B\r\nRedo from start\r\n" + kPromptText);

  // Backspace takes the X back; the keys typed behind Enter are typed ahead
  // of the key wait, which discards them.
  mark = session.transcript().size();
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("nosuchX\x7f\rzzz");
  const std::string wait_text = "Hit any key to return to system";
  ASSERT_TRUE(session.WaitForOutput(wait_text, mark)) << session.transcript();
  // Rubbing out the X shows as a step back, a blank over it and another step back. The zzz leaves
  // no trace.
  EXPECT_EQ(session.transcript().substr(mark),
            "nosuchX\b \b\r\n\r\nFile not found while opening nosuch.prg\r\n\r\n" + wait_text);
  // Had zzz counted as the awaited key, the run would have ended at once.
  EXPECT_FALSE(session.EndsWithin(1500)) << "the run did not wait for a key";

  mark = session.transcript().size();
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("k");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.exit_status(), 1);
  EXPECT_EQ(session.transcript().substr(mark), "\r\n");
}

TEST(Terminal, LineEditorRefusesThe256thKey) {
  ScratchDirectory dir;
  // A reply of exactly 255 characters that names a real file.
  const std::string directory(200, 'd');
  // 200 + 1 + 54 = 255. The slash is needed because common file systems limit one name to 255
  // bytes, which leaves no room for .prg behind a single name of that length.
  const std::string reply = directory + "/" + std::string(54, 'n');
  ASSERT_EQ(reply.size(), 255u);
  ASSERT_EQ(::mkdir(dir.Path(directory).c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(dir.Path(reply + ".prg"), "x = 1\r\n"));

  TerminalSession session;
  ASSERT_TRUE(session.Start(dir.path()));
  ASSERT_TRUE(session.WaitForOutput(kPromptText)) << session.transcript();
  const std::size_t mark = session.transcript().size();
  ASSERT_TRUE(session.WaitForRawMode());
  // Z is the 256th key: it rings the bell instead of being echoed, and Enter still ends the reply.
  session.Type(reply + "Z\r");
  ASSERT_TRUE(session.WaitForEnd()) << session.transcript();
  EXPECT_EQ(session.exit_status(), 0);
  const std::string shown = session.transcript().substr(mark);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\a'), 1);
  EXPECT_EQ(shown, reply + "\a\r\n");
  // The output bears the name without Z, so the refused key did not reach the reply either.
  EXPECT_EQ(ReadFile(dir.Path(reply + ".pgm")), "x = 1\r\n");
}

TEST(Terminal, ReplyTypedBeforeThePromptIsKept) {
  ScratchDirectory dir;
  ASSERT_TRUE(WriteFile(dir.Path("x.prg"), "x = 1\r\n"));
  TerminalSession session;
  ASSERT_TRUE(session.Start(dir.path()));
  // Nothing is waited for here, so who echoes the x depends on timing, and the transcript is not
  // compared.
  session.Type("x\r");
  ASSERT_TRUE(session.WaitForEnd()) << session.transcript();
  EXPECT_EQ(session.exit_status(), 0);
  EXPECT_EQ(ReadFile(dir.Path("x.pgm")), "x = 1\r\n");
}

// Arrow keys send escape sequences; none of their bytes reaches the reply.
TEST(Terminal, ArrowKeysAreNotTypedIntoTheReply) {
  ScratchDirectory dir;
  ASSERT_TRUE(WriteFile(dir.Path("ab.prg"), "x = 1\r\n"));
  TerminalSession session;
  ASSERT_TRUE(session.Start(dir.path()));
  ASSERT_TRUE(session.WaitForOutput(kPromptText)) << session.transcript();
  const std::size_t mark = session.transcript().size();
  ASSERT_TRUE(session.WaitForRawMode());
  // Left, Up in its ESC O form, and Ctrl+Right with parameters. Left does not move the insertion
  // point either, or b would land before a and give "ba".
  session.Type("a\x1b[D\x1bOAb\x1b[1;5C\r");
  ASSERT_TRUE(session.WaitForEnd()) << session.transcript();
  EXPECT_EQ(session.exit_status(), 0);
  EXPECT_EQ(session.transcript().substr(mark), "ab\r\n");
  EXPECT_EQ(ReadFile(dir.Path("ab.pgm")), "x = 1\r\n");
}

}  // namespace
}  // namespace prg2zarvo
