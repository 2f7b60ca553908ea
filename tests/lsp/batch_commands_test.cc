// The commands that write through the batch front end: "Convert this
// file", the status summary, and a whole tree with its progress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/lsp_client.h"
#include "lsp/program_server.h"
#include "lsp/uri.h"
#include "support/plain_conversion.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::LspClient;
using test_support::WriteTree;

// Drives a ProgramServer through a client over a scratch workspace and checks both the answers and
// the files left on disk. A test initializes the client with the workspace's URI before it sends a
// command, and later steps build on the outputs that earlier ones wrote. In this source only
// SELECT 1 converts to a warning line, so it counts as one piece of work left. The other lines
// pass through unchanged, and those in the middle keep edits at the two ends apart for the merge.
constexpr char kSource[] =
    "SELECT 1\r\n"
    "use CUSTOMER\r\n"
    "skip\r\n"
    "go top\r\n"
    "skip\r\n"
    "go bottom\r\n";

// Members are built in declaration order, so the directory exists before the constructor body
// writes into it, and the server before the client that is given it. MAIN.prg leaves work after
// conversion and DONE.prg leaves none, which the expected totals rely on.
class BatchCommands : public ::testing::Test {
 protected:
  BatchCommands() : server_(ServerSettings{"/", {}}), client_(server_) {
    WriteTree(scratch_.Path("app/MAIN.prg"), kSource);
    WriteTree(scratch_.Path("app/sub/DONE.prg"), "skip\r\n");
  }

  // `extra` is merged in beside the command and its arguments, where the protocol expects
  // workDoneToken. When omitted it is a null Json, which update() would throw on, hence the check.
  // A braced single URI passed as `arguments` becomes an array of one.
  Json Command(const std::string& command, Json arguments = Json::array(), Json extra = {}) {
    Json params = {{"command", command}, {"arguments", std::move(arguments)}};
    if (!extra.is_null()) params.update(extra);
    return client_.Call("workspace/executeCommand", params);
  }

  test_support::ScratchDirectory scratch_;
  ProgramServer server_;
  LspClient client_;
};

TEST_F(BatchCommands, ConvertThisFileKeepsHandEditsAsTheBatchRunDoes) {
  client_.Initialize(UriOfPath(scratch_.path()));
  const std::string source = UriOfPath(scratch_.Path("app/MAIN.prg"));
  const std::string output = UriOfPath(scratch_.Path("app/MAIN.pgm"));
  Json answer = Command(kConvertFileCommand, {source});
  EXPECT_EQ(answer["result"]["status"], "converted");
  EXPECT_EQ(answer["result"]["work_left"], 1);
  EXPECT_EQ(answer["result"]["output"], output);
  ASSERT_EQ(client_.others().size(), 1u);
  EXPECT_EQ(client_.others()[0]["params"]["message"],
            "prg2zarvo: MAIN.prg: converted, work left 1");
  const std::string converted = Contents(scratch_.Path("app/MAIN.pgm"));
  EXPECT_EQ(converted, "*!!! " + test_support::PlainWarning("SELECT 1") +
                           "\r\nuse CUSTOMER\r\nskip\r\ngo top\r\nskip\r\ngo bottom\r\n");
  // Converted again unchanged; named by its output.
  EXPECT_EQ(Command(kConvertFileCommand, {output})["result"]["status"], "unchanged");

  // The warning line finished by hand, and the source changed far from it:
  // the change is merged into the hand edit.
  WriteTree(scratch_.Path("app/MAIN.pgm"),
            "SELECT CUSTOMER\r\nuse CUSTOMER\r\nskip\r\ngo top\r\nskip\r\ngo bottom\r\n");
  WriteTree(scratch_.Path("app/MAIN.prg"),
            "SELECT 1\r\nuse CUSTOMER\r\nskip\r\ngo top\r\nskip\r\ngo bottom\r\nskip\r\n");
  answer = Command(kConvertFileCommand, {source});
  EXPECT_EQ(answer["result"]["status"], "merged");
  EXPECT_EQ(answer["result"]["work_left"], 0);
  EXPECT_EQ(Contents(scratch_.Path("app/MAIN.pgm")),
            "SELECT CUSTOMER\r\nuse CUSTOMER\r\nskip\r\ngo top\r\nskip\r\ngo bottom\r\nskip\r\n");

  // Both change the same line: a conflict, the edit kept beside it.
  WriteTree(scratch_.Path("app/MAIN.pgm"),
            "SELECT CUSTOMER\r\nuse ORDERS\r\nskip\r\ngo top\r\nskip\r\ngo bottom\r\nskip\r\n");
  WriteTree(scratch_.Path("app/MAIN.prg"),
            "SELECT 1\r\nuse STOCK\r\nskip\r\ngo top\r\nskip\r\ngo bottom\r\nskip\r\n");
  answer = Command(kConvertFileCommand, {source});
  EXPECT_EQ(answer["result"]["status"], "conflict");
  const std::string merged = Contents(scratch_.Path("app/MAIN.pgm"));
  EXPECT_NE(merged.find("<<<<<<< edited MAIN.pgm"), std::string::npos) << merged;
  EXPECT_NE(merged.find(">>>>>>> converted from MAIN.prg"), std::string::npos) << merged;
  EXPECT_TRUE(test_support::PathExists(scratch_.Path("app/MAIN.pgm.~1~")));

  // What is not a source in the workspace is refused.
  for (const std::string& uri :
       {std::string("file:///etc/passwd"), UriOfPath(scratch_.Path("app/NONE.prg.txt"))}) {
    // The first path lies outside the workspace root; the second lies inside it, but ends in .txt
    // and was never written.
    EXPECT_EQ(Command(kConvertFileCommand, {uri})["error"]["code"], kRequestFailed) << uri;
  }
}

TEST_F(BatchCommands, StatusSummarisesTheWorkspace) {
  client_.Initialize(UriOfPath(scratch_.path()));
  Command(kConvertFileCommand, {UriOfPath(scratch_.Path("app/MAIN.prg"))});
  Command(kConvertFileCommand, {UriOfPath(scratch_.Path("app/sub/DONE.prg"))});
  const Json status = Command(kStatusCommand)["result"];
  // MAIN.prg contributes the one item left, DONE.prg none: two outputs, one of them finished.
  EXPECT_EQ(status["work_left"], 1);
  EXPECT_EQ(status["outputs"], 2);
  EXPECT_EQ(status["finished"], 1);
  EXPECT_EQ(status["conflicts"], 0);
  ASSERT_EQ(status["files"].size(), 2u);
  EXPECT_EQ(status["files"][0]["status"], "unchanged");
  // Two conversions ran before this, yet one message is expected: others() is read here as holding
  // what came with the latest call, not a running log.
  ASSERT_EQ(client_.others().size(), 1u);
  EXPECT_EQ(client_.others()[0]["params"]["message"],
            "prg2zarvo: work left 1, 1 of 2 outputs finished, 0 in conflict");
}

TEST_F(BatchCommands, ATreeIsConvertedWithItsProgressTold) {
  // The client gives the token with the request...
  {
    client_.Initialize(UriOfPath(scratch_.path()));
    const Json answer = Command(kConvertTreeCommand, Json::array(), {{"workDoneToken", "t1"}});
    EXPECT_EQ(answer["result"]["work_left"], 1);
    EXPECT_EQ(answer["result"]["finished"], 1);
    EXPECT_EQ(answer["result"]["converted"], Json({{"converted", 2}}));
    std::vector<std::string> kinds;
    for (const Json& m : client_.others()) {
      if (m.value("method", "") != "$/progress") continue;
      EXPECT_EQ(m["params"]["token"], "t1");
      kinds.push_back(m["params"]["value"]["kind"]);
    }
    // Two reports between begin and end match the two sources in the tree.
    EXPECT_EQ(kinds, (std::vector<std::string>{"begin", "report", "report", "end"}));
    EXPECT_TRUE(test_support::PathExists(scratch_.Path("app/sub/DONE.pgm")));
  }
  // ... or makes one when asked, and the answer waits for it.
  ProgramServer server(ServerSettings{"/", {}});
  LspClient client(server);
  // Initialized by a direct call, so that the client can declare the workDoneProgress capability,
  // without which the server has no leave to ask for a token.
  client.Call("initialize", {{"rootUri", UriOfPath(scratch_.path())},
                             {"capabilities", {{"window", {{"workDoneProgress", true}}}}}});
  const std::vector<Json> asked =
      client.Send(Request(7, "workspace/executeCommand",
                          {{"command", kConvertTreeCommand}, {"arguments", Json::array()}}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["method"], "window/workDoneProgress/create");
  // Answering the create request under its own id releases the held command: progress comes first
  // under the token the server made, and the answer to request 7 comes last.
  const std::vector<Json> done =
      client.Send({{"jsonrpc", "2.0"}, {"id", asked[0]["id"]}, {"result", nullptr}});
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.front()["params"]["token"], asked[0]["params"]["token"]);
  EXPECT_EQ(done.back()["id"], 7);
  // This server is new, but the outputs of the first block are still on disk, so both files count
  // as unchanged.
  EXPECT_EQ(done.back()["result"]["converted"], Json({{"unchanged", 2}}));
}

TEST(BatchCommandsOff, AreRefusedAndWriteNothing) {
  test_support::ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kSource);
  // The trailing false turns the batch commands off; the fixture's settings leave it out, so this
  // test builds its own server.
  ProgramServer server(ServerSettings{"/", {}, false});
  LspClient client(server);
  client.Initialize(UriOfPath(scratch.path()));
  for (const char* command : {kConvertFileCommand, kStatusCommand, kConvertTreeCommand}) {
    const Json answer = client.Call(
        "workspace/executeCommand",
        {{"command", command}, {"arguments", {UriOfPath(scratch.Path("app/MAIN.prg"))}}});
    EXPECT_EQ(answer["error"]["code"], kRequestFailed) << command;
  }
  // Checked after all three commands, so it covers the file and the tree conversion alike.
  EXPECT_FALSE(test_support::PathExists(scratch.Path("app/MAIN.pgm")));
}

}  // namespace
}  // namespace prg2zarvo
