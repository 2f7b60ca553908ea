// The core's lifecycle, text sync and errors, driven in memory.
#include "lsp/server.h"

#include <gtest/gtest.h>

#include <string>

#include "lsp/lsp_client.h"
#include "lsp/uri.h"
#include "lsp/workspace_files.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::LspClient;

// A server that tells which texts its documents hold after each change.
class EchoServer : public Server {
 public:
  EchoServer() : Server(ServerSettings{"/work/app", {}}) {}
  std::string TextOf(const std::string& uri) const {
    const auto found = documents().find(uri);
    return found == documents().end() ? "<closed>" : found->second.text.text();
  }
  int changes = 0;

 protected:
  void DocumentChanged(const Document&) override { ++changes; }
};

int ErrorCode(const Json& answer) { return answer.at("error").at("code").get<int>(); }

TEST(LspServer, LifecycleInitializeShutdownExit) {
  EchoServer server;
  LspClient client(server);
  // Before initialize a request is refused, a notification dropped.
  EXPECT_EQ(ErrorCode(client.Call("shutdown")), kServerNotInitialized);
  const Json init = client.Initialize("file:///work/app");
  EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 2);
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "prg2zarvo");
  EXPECT_EQ(ErrorCode(client.Call("initialize")), kInvalidRequest);
  EXPECT_EQ(client.Call("shutdown")["result"], nullptr);
  // After shutdown every request is refused until exit.
  EXPECT_EQ(ErrorCode(client.Call("textDocument/hover")), kInvalidRequest);
  EXPECT_FALSE(server.exited());
  client.Notify("exit");
  EXPECT_TRUE(server.exited());
  EXPECT_EQ(server.exit_status(), 0);
}

TEST(LspServer, ExitWithoutShutdownOrEndOfInputFails) {
  {
    EchoServer server;
    LspClient client(server);
    client.Initialize("file:///work/app");
    client.Notify("exit");
    EXPECT_EQ(server.exit_status(), 1);
  }
  {
    // The client went away in the middle of a message.
    EchoServer server;
    LspClient client(server);
    client.Initialize("file:///work/app");
    EXPECT_TRUE(client.SendBytes("Content-Length: 50\r\n\r\n{\"jsonrpc\"").empty());
    EXPECT_EQ(server.EndOfInput(), 1);
  }
}

TEST(LspServer, NegotiatesThePositionEncoding) {
  struct Case {
    Json offered;
    std::string chosen;
  } cases[] = {
      {Json::array({"utf-16", "utf-8"}), "utf-8"},
      {Json::array({"utf-8"}), "utf-8"},
      {Json::array({"utf-32", "utf-16"}), "utf-16"},
      {Json::array(), "utf-16"},
      {"utf-8", "utf-16"},  // not a list: not offered
  };
  for (const Case& c : cases) {
    EchoServer server;
    LspClient client(server);
    EXPECT_EQ(client.Initialize("file:///work/app",
                                c.offered)["result"]["capabilities"]["positionEncoding"],
              c.chosen)
        << c.offered;
  }
}

TEST(LspServer, BadMessagesGetTheirErrorsAndTheServerGoesOn) {
  EchoServer server;
  LspClient client(server);
  client.Initialize("file:///work/app");
  struct Case {
    std::string bytes;
    int code;
    Json id;
  } cases[] = {
      {FrameMessage("{\"jsonrpc\":\"2.0\",\"id\":1,"), kParseError, nullptr},
      {FrameMessage("[1,2]"), kInvalidRequest, nullptr},
      {FrameMessage("{\"jsonrpc\":\"2.0\",\"id\":7}"), kInvalidRequest, 7},
      {FrameMessage("{\"jsonrpc\":\"2.0\",\"id\":[1],\"method\":\"x\"}"), kInvalidRequest, nullptr},
      {FrameMessage("{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":3}"), kInvalidRequest, 8},
      {FrameMessage("{\"jsonrpc\":\"2.0\",\"id\":\"a\",\"method\":\"workspace/unknown\"}"),
       kMethodNotFound, "a"},
      {"Content-Length: nine\r\n\r\n", kInvalidRequest, nullptr},
      {"Content-Length: " + std::to_string(kMaxMessageBytes + 1) + "\r\n\r\n", kInvalidRequest,
       nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<Json> answers = client.SendBytes(c.bytes);
    ASSERT_EQ(answers.size(), 1u) << c.bytes;
    EXPECT_EQ(ErrorCode(answers[0]), c.code) << c.bytes;
    EXPECT_EQ(answers[0]["id"], c.id) << c.bytes;
  }
  // Params of the wrong shape: InvalidParams for a request, a log line for
  // a notification.
  server.Receive(std::string(kMaxMessageBytes + 1, ' '), nullptr);  // the skipped body
  EXPECT_TRUE(client.Notify("textDocument/didOpen", {{"textDocument", 5}}).at(0)["method"] ==
              "window/logMessage");
  EXPECT_EQ(client.Call("shutdown")["result"], nullptr);
}

TEST(LspServer, KeepsFullAndIncrementalChangesInTheNegotiatedEncoding) {
  for (const bool utf8 : {false, true}) {
    EchoServer server;
    LspClient client(server);
    client.Initialize("file:///work/app", utf8 ? Json::array({"utf-8"}) : Json::array());
    const std::string uri = "file:///work/app/MAIN.prg";
    client.Notify("textDocument/didOpen", {{"textDocument",
                                            {{"uri", uri},
                                             {"languageId", "clipper"},
                                             {"version", 1},
                                             {"text", "? \"\xF0\x9D\x84\x9E\" \nsele 2\n"}}}});
    EXPECT_EQ(server.changes, 1);
    // Just after the G clef: character 5 in UTF-16 units, 7 in UTF-8 bytes.
    const long after_clef = utf8 ? 7 : 5;
    client.Notify(
        "textDocument/didChange",
        {{"textDocument", {{"uri", uri}, {"version", 2}}},
         {"contentChanges", Json::array({{{"range",
                                           {{"start", {{"line", 0}, {"character", after_clef}}},
                                            {"end", {{"line", 0}, {"character", after_clef}}}}},
                                          {"text", "x"}},
                                         {{"range",
                                           {{"start", {{"line", 1}, {"character", 0}}},
                                            {"end", {{"line", 1}, {"character", 4}}}}},
                                          {"text", "SELECT"}}})}});
    EXPECT_EQ(server.TextOf(uri), "? \"\xF0\x9D\x84\x9Ex\" \nSELECT 2\n") << utf8;
    client.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 3}}},
                   {"contentChanges", Json::array({{{"text", "use A"}}})}});
    EXPECT_EQ(server.TextOf(uri), "use A");
    client.Notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(server.TextOf(uri), "<closed>");
  }
}

TEST(LspServer, ServesNothingOutsideTheWorkspaceNorADocumentTooLarge) {
  EchoServer server;
  LspClient client(server);
  client.Initialize("file:///work/app");
  const std::string outside[] = {"file:///work/application/A.prg",
                                 "file:///work/app/../other/A.prg", "untitled:1"};
  for (const std::string& uri : outside) {
    const std::vector<Json> sent = client.Notify(
        "textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", "x"}}}});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0]["params"]["message"].get<std::string>().find("outside the workspace"),
              std::string::npos);
    EXPECT_EQ(server.TextOf(uri), "<closed>");
  }
  const std::string uri = "file:///work/app/BIG.prg";
  client.Notify(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"version", 1}, {"text", std::string(kMaxDocumentBytes + 1, 'x')}}}});
  EXPECT_EQ(server.TextOf(uri), "<closed>");
  EXPECT_EQ(server.changes, 0);
}

TEST(LspServer, TakesARootPathAsItIs) {
  EchoServer server;
  LspClient client(server);
  client.Call("initialize", {{"rootPath", "/work/100%41 b"}, {"capabilities", Json::object()}});
  client.Notify("initialized", Json::object());
  const std::string inside = "file:///work/100%2541%20b/A.prg";
  const std::string decoded = "file:///work/100A%20b/A.prg";
  for (const std::string& uri : {inside, decoded}) {
    client.Notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", "x"}}}});
  }
  EXPECT_EQ(server.TextOf(inside), "x");
  EXPECT_EQ(server.TextOf(decoded), "<closed>");
}

TEST(WorkspaceFiles, TakesEachFilesSettingsFromItsConfiguration) {
  test_support::ScratchDirectory scratch;
  test_support::WriteTree(scratch.Path("app/prg2zarvo.toml"),
                          "encoding = \"cp850\"\n"
                          "expand-abbreviations = true\n"
                          "[per-path.\"old/*.prg\"]\n"
                          "encoding = \"utf-8\"\n");
  test_support::WriteTree(scratch.Path("app/old/A.prg"), "");
  const FileConfiguration main = ConfigurationOf({}, scratch.Path("app/MAIN.prg"));
  EXPECT_EQ(main.error, "");
  ASSERT_NE(main.settings->code_page, nullptr);
  EXPECT_EQ(main.settings->code_page->name(), "cp850");
  EXPECT_TRUE(main.settings->expand_abbreviations);
  const FileConfiguration old = ConfigurationOf({}, scratch.Path("app/old/A.prg"));
  EXPECT_EQ(old.settings->code_page->name(), "utf-8");
  // The command line wins over the file, as in a batch run.
  Options options;
  options.no_config = true;
  EXPECT_EQ(ConfigurationOf(options, scratch.Path("app/MAIN.prg")).settings->code_page, nullptr);
  // Without a code page: UTF-8 when the text is, else cp437.
  const FileSettings none;
  EXPECT_EQ(CodePageOf(none, "? \"\xC3\xA9\"").name(), Utf8CodePage().name());
  EXPECT_EQ(CodePageOf(none, "? \"\x82\"").name(), DefaultCodePage().name());
  test_support::WriteTree(scratch.Path("bad/prg2zarvo.toml"), "encodin = 1\n");
  EXPECT_NE(ConfigurationOf({}, scratch.Path("bad/A.prg")).error, "");
}

}  // namespace
}  // namespace prg2zarvo
