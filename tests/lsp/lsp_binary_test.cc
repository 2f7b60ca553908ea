// prg2zarvo --lsp through the real binary's standard input and output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/json_rpc.h"
#include "lsp/lsp_client.h"
#include "lsp/message_reader.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

// Joins the messages into one run of bytes, each behind its own length header, so a test hands
// over the whole session at once and reads the answers only after the binary has ended.
std::string Framed(const std::vector<Json>& messages) {
  std::string bytes;
  for (const Json& message : messages) bytes += FrameMessage(message.dump());
  return bytes;
}

TEST(LspBinary, AnswersOverStandardStreamsAndExitsAsTold) {
  test_support::ScratchDirectory scratch;
  const Json initialize =
      Request(1, "initialize", {{"rootUri", nullptr}, {"capabilities", Json::object()}});
  // `answers` counts the messages written back, not those sent: the first case sends four, but
  // only the requests with ids 1 and 2 are answered, as notifications get no reply. In the second,
  // 11 of the promised 100 bytes arrive, so only initialize is answered.
  struct Case {
    std::string input;
    int status;
    std::size_t answers;
  } cases[] = {
      // shutdown, then exit: 0.
      {Framed({initialize, Notification("initialized", Json::object()),
               Request(2, "shutdown", nullptr), Notification("exit", nullptr)}),
       0, 2},
      // The client goes away without shutdown, in the middle of a message.
      {Framed({initialize}) + "Content-Length: 100\r\n\r\n{\"jsonrpc\":", 1, 1},
      // Not JSON at all: an error, then the end of the input.
      {"Content-Length: 3\r\n\r\n{x}", 1, 1},
  };
  for (const Case& c : cases) {
    const test_support::RunResult run =
        test_support::RunPrg2zarvo({"--lsp"}, scratch.path(), c.input);
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    // Holds for the failing cases too: bad input shows in the exit status and the framed answers,
    // not as text on standard error.
    EXPECT_EQ(run.err, "");
    // Unframe also fails the test when the output holds a malformed header or ends inside a
    // message.
    EXPECT_EQ(test_support::Unframe(run.out).size(), c.answers) << run.out;
  }
  const test_support::RunResult run = test_support::RunPrg2zarvo(
      {"--lsp"}, scratch.path(),
      Framed({initialize, Request(2, "shutdown", nullptr), Notification("exit", nullptr)}));
  const std::vector<Json> answers = test_support::Unframe(run.out);
  // Must stop the test here, since indexing a const Json array past its end is undefined.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["result"]["capabilities"]["positionEncoding"], "utf-16");
}

TEST(LspBinary, ServesASourceOverStandardStreams) {
  test_support::ScratchDirectory scratch;
  // MAIN.prg is never written to the directory; its text reaches the server only through didOpen.
  const std::string uri = "file://" + scratch.Path("MAIN.prg");
  const test_support::RunResult run = test_support::RunPrg2zarvo(
      {"--lsp", "--no-config"}, scratch.path(),
      Framed(
          {Request(1, "initialize",
                   {{"rootUri", "file://" + scratch.path()}, {"capabilities", Json::object()}}),
           Notification("initialized", Json::object()),
           Notification("textDocument/didOpen",
                        {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", "sele 2\r\n"}}}}),
           Request(
               2, "textDocument/hover",
               {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}),
           Request(3, "shutdown", nullptr), Notification("exit", nullptr)}));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::vector<Json> messages = test_support::Unframe(run.out);
  // Three answers, to initialize, hover and shutdown, plus the diagnostics published for didOpen,
  // which come before the hover answer.
  ASSERT_EQ(messages.size(), 4u) << run.out;
  EXPECT_EQ(messages[1]["method"], "textDocument/publishDiagnostics");
  EXPECT_EQ(messages[1]["params"]["diagnostics"][0]["code"], "abbreviated-keyword");
  EXPECT_EQ(messages[2]["result"]["contents"]["value"], "Becomes:\n\n```\nsele 2\n```");
}

TEST(LspBinary, TakesNoFileOperands) {
  const test_support::RunResult run = test_support::RunPrg2zarvo({"--lsp", "A.prg"});
  // Differs from the 1 of a session that ends without shutdown.
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "prg2zarvo: '--lsp' takes no file operands\n"
            "Try 'prg2zarvo --help' for more information.\n");
}

}  // namespace
}  // namespace prg2zarvo
