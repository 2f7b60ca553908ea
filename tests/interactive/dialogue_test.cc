/*
 * Checks how a typed reply becomes a base name or is refused. The table feeds CleanReply alone;
 * the AskBaseName tests play whole exchanges on a scripted console, where a refused reply brings
 * "Redo from start" and the prompt again until a reply passes or the input ends.
 */
#include "interactive/dialogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fakes.h"

namespace prg2zarvo {
namespace {

using test_support::ScriptedConsole;

struct ReplyCase {
  std::string reply;
  std::optional<std::string> base_name;  // nullopt: refused
};

// Blanks, tabs and newlines are dropped in front, but only blanks at the end of an unquoted reply:
// "TEST \t\n " keeps its tab and newline. Quotes protect commas and blanks, and the closing one
// may be missing. An empty name is accepted and differs from nullopt.
TEST(CleanReply, Cases) {
  const ReplyCase cases[] = {
      {"TEST", "TEST"},
      {"test", "test"},
      {"  TEST  ", "TEST"},
      {"\t\n TEST", "TEST"},
      {"TEST \t\n ", "TEST \t\n"},
      {"TEST\t", "TEST\t"},
      {"sub/dir/Main", "sub/dir/Main"},
      {"TEST.prg", "TEST.prg"},
      {"A B", "A B"},
      {"", ""},
      {"   ", ""},
      {"\t", ""},
      {"\"A B\"", "A B"},
      {"  \"A,B\"  \t", "A,B"},
      {"\" A \"", " A "},
      {"\"\"", ""},
      {"\"A B", "A B"},
      {"\"", ""},
      {"A\"B", "A\"B"},
      {"TEST,X", std::nullopt},
      {"TEST,", std::nullopt},
      {",", std::nullopt},
      {"TEST ,X", std::nullopt},
      {"\"A\"B", std::nullopt},
      {"\"A\" B", std::nullopt},
      {"\"A\",", std::nullopt},
      {"\"A\"\"B\"", std::nullopt},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE("reply: [" + c.reply + "]");
    EXPECT_EQ(CleanReply(c.reply), c.base_name);
  }
}

TEST(AskBaseName, RefusedReplyAsksAgain) {
  ScriptedConsole console({"TEST,X", "  \"A B\" "});
  EXPECT_EQ(AskBaseName(console), "A B");
  const std::string prompt(kPrompt);
  EXPECT_EQ(console.transcript(),
            prompt + "TEST,X\r\n" + "Redo from start\r\n" + prompt + "  \"A B\" \r\n");
  EXPECT_EQ(console.limits(), (std::vector<std::size_t>{255, 255}));
}

TEST(AskBaseName, InputEndingBeforeAReply) {
  ScriptedConsole console({"A,B"});
  EXPECT_EQ(AskBaseName(console), std::nullopt);
  const std::string prompt(kPrompt);
  EXPECT_EQ(console.transcript(), prompt + "A,B\r\nRedo from start\r\n" + prompt);
}

}  // namespace
}  // namespace prg2zarvo
