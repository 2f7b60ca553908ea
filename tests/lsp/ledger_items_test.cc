// The work items the server shows in an output are the ledger's: the same
// items, at the same lines, with the same messages and ids as --status
// gives for the output file.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "lsp/lsp_client.h"
#include "lsp/program_server.h"
#include "lsp/uri.h"
#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::LastDiagnostics;
using test_support::LspClient;

// A source of our own in cp437 (byte 0x82 is e-acute in a line with a
// shortened keyword): a warning line, two shortened keywords, a PICTURE
// function and a placeholder.
constexpr char kSource[] =
    "SELECT 1\n"
    "sele 2 && caf\x82\n"
    "use CUSTOMER\n"
    "@ 1,2 say \"x\" picture \"@!\"\n"
    "close procedure\n"
    "sele 3\n"
    "skip\n";

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  }
  return lines;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(LedgerItems, TheServerShowsWhatStatusListsForAnEditedOutput) {
  test_support::ScratchDirectory scratch;
  test_support::WriteTree(scratch.Path("app/MAIN.prg"), kSource);
  test_support::RunResult run = test_support::RunPrg2zarvo({"-q", "app"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Edited by hand: lines written above the items, a warning line deleted,
  // one shortened keyword written in full.
  std::string edited = test_support::Contents(scratch.Path("app/MAIN.pgm"));
  edited = "* by hand\n* by hand\n" + edited;
  edited = Replaced(edited, "*!!! " + test_support::PlainWarning("SELECT 1") + "\n", "");
  edited = Replaced(edited, "sele 3\n", "SELECT 3\n");
  test_support::WriteTree(scratch.Path("app/MAIN.pgm"), edited);

  run = test_support::RunPrg2zarvo({"--status", "--report=status.json", "app"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> listed = LinesStarting(run.err, "app/MAIN.pgm:");
  ASSERT_EQ(listed.size(), 4u) << run.err;
  const Json report = Json::parse(test_support::Contents(scratch.Path("status.json")));
  std::vector<std::string> open_ids;
  for (const Json& item : report["files"][0]["work_items"]) {
    if (item["state"] == "open") open_ids.push_back(item["id"]);
  }

  // The editor holds the output decoded from cp437.
  const std::string decoded = Replaced(edited, "caf\x82", "caf\xC3\xA9");
  ProgramServer server(ServerSettings{"/", {}});
  LspClient client(server);
  client.Initialize(UriOfPath(scratch.path()));
  const std::string uri = UriOfPath(scratch.Path("app/MAIN.pgm"));
  const Json shown = LastDiagnostics(
      client.Notify("textDocument/didOpen",
                    {{"textDocument",
                      {{"uri", uri}, {"languageId", "zarvo"}, {"version", 1}, {"text", decoded}}}}),
      uri);
  std::vector<std::string> served;
  std::vector<std::string> served_ids;
  for (const Json& d : shown) {
    ASSERT_EQ(d["severity"], 2) << d.dump();
    EXPECT_EQ(d["range"]["start"]["character"], 0);
    served.push_back("app/MAIN.pgm:" + std::to_string(d["range"]["start"]["line"].get<long>() + 1) +
                     ":1: warning: " + d["message"].get<std::string>() + " [" +
                     d["code"].get<std::string>() + "]");
    served_ids.push_back(d["data"]["id"]);
  }
  EXPECT_EQ(served, listed);
  EXPECT_EQ(served_ids, open_ids);
}

// An output written under an output directory finds its source as the
// batch front end placed it: its items, hover and definition work there as
// they do beside the source.
TEST(LedgerItems, AnOutputUnderAnOutputDirectoryFindsItsSource) {
  struct Case {
    const char* what;
    const char* configuration;         // the workspace's prg2zarvo.toml; none when null
    std::vector<std::string> convert;  // the batch run, from the workspace
    const char* server_output_dir;     // -o of the server, below the workspace
    const char* output;                // the output's place in the workspace
  } cases[] = {
      {"output-dir of the configuration",
       "output-dir = \"out\"\n",
       {"-q", "app"},
       nullptr,
       "out/app/MAIN.pgm"},
      {"output-dir of the configuration, the tree by its path",
       "output-dir = \"out\"\n",
       {"-q", "."},
       nullptr,
       "out/app/MAIN.pgm"},
      {"-o of the server, the workspace converted from inside",
       nullptr,
       {"-q", "-o", "plain", "."},
       "plain",
       "plain/app/MAIN.pgm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDirectory scratch;
    // A git folder marks the workspace's top: no configuration above it is
    // read.
    test_support::WriteTree(scratch.Path("ws/.git/HEAD"), "ref: refs/heads/main\n");
    if (c.configuration != nullptr) {
      test_support::WriteTree(scratch.Path("ws/prg2zarvo.toml"), c.configuration);
    }
    test_support::WriteTree(scratch.Path("ws/app/MAIN.prg"), "use CUSTOMER\nsele 2\nskip\n");
    const test_support::RunResult run = test_support::RunPrg2zarvo(c.convert, scratch.Path("ws"));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string text = test_support::Contents(scratch.Path("ws/" + std::string(c.output)));
    ASSERT_EQ(text, "use CUSTOMER\nsele 2\nskip\n");

    ServerSettings settings{"/", {}};
    if (c.server_output_dir != nullptr) {
      settings.options.output_dir = scratch.Path("ws/" + std::string(c.server_output_dir));
    }
    ProgramServer server(std::move(settings));
    LspClient client(server);
    client.Initialize(UriOfPath(scratch.Path("ws")));
    const std::string uri = UriOfPath(scratch.Path("ws/" + std::string(c.output)));
    const Json shown = LastDiagnostics(
        client.Notify("textDocument/didOpen",
                      {{"textDocument",
                        {{"uri", uri}, {"languageId", "zarvo"}, {"version", 1}, {"text", text}}}}),
        uri);
    ASSERT_EQ(shown.size(), 1u) << shown.dump();
    EXPECT_EQ(shown[0]["code"], "abbreviated-keyword");
    EXPECT_EQ(shown[0]["range"]["start"]["line"], 1);
    const Json at = {{"textDocument", {{"uri", uri}}},
                     {"position", {{"line", 1}, {"character", 2}}}};
    const Json definition = client.Call("textDocument/definition", at)["result"];
    EXPECT_EQ(definition["uri"], UriOfPath(scratch.Path("ws/app/MAIN.prg")));
    EXPECT_EQ(definition["range"]["start"]["line"], 1);
    const Json hover = client.Call("textDocument/hover", at)["result"];
    EXPECT_NE(hover["contents"]["value"].get<std::string>().find("From MAIN.prg:2:"),
              std::string::npos)
        << hover.dump();
  }
}

// Folders with spaces and names beyond ASCII, and URIs spelled as a client
// spells them (escapes in lower case): the output is served under the
// client's URI, its open source buffer is found and named by the client's
// URI too.
TEST(LedgerItems, URIsAsTheClientSpellsThemNameTheOpenBuffers) {
  test_support::ScratchDirectory scratch;
  const std::string folder = scratch.Path("ws/my app/caf\xC3\xA9");
  test_support::WriteTree(scratch.Path("ws/.git/HEAD"), "ref: refs/heads/main\n");
  test_support::WriteTree(folder + "/MAIN.prg", "use CUSTOMER\nsele 2\nskip\n");
  const test_support::RunResult run =
      test_support::RunPrg2zarvo({"-q", "my app"}, scratch.Path("ws"));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string text = test_support::Contents(folder + "/MAIN.pgm");

  // The server's own spelling, with its escapes in lower case.
  auto client_uri = [](std::string uri) {
    for (std::size_t at = uri.find('%'); at != std::string::npos; at = uri.find('%', at + 1)) {
      for (std::size_t i = at + 1; i < at + 3; ++i)
        uri[i] = static_cast<char>(std::tolower(uri[i]));
    }
    return uri;
  };
  const std::string output_uri = client_uri(UriOfPath(folder + "/MAIN.pgm"));
  const std::string source_uri = client_uri(UriOfPath(folder + "/MAIN.prg"));
  ASSERT_NE(output_uri, UriOfPath(folder + "/MAIN.pgm"));

  ProgramServer server(ServerSettings{"/", {}});
  LspClient client(server);
  client.Initialize(client_uri(UriOfPath(scratch.Path("ws"))));
  const Json opened = LastDiagnostics(
      client.Notify(
          "textDocument/didOpen",
          {{"textDocument",
            {{"uri", output_uri}, {"languageId", "zarvo"}, {"version", 1}, {"text", text}}}}),
      output_uri);
  ASSERT_EQ(opened.size(), 1u) << opened.dump();
  EXPECT_EQ(opened[0]["code"], "abbreviated-keyword");

  // The source's buffer, not its file: the keyword written in full there,
  // the output's line is no more what its conversion writes.
  const Json followed = LastDiagnostics(
      client.Notify("textDocument/didOpen", {{"textDocument",
                                              {{"uri", source_uri},
                                               {"languageId", "clipper"},
                                               {"version", 1},
                                               {"text", "use CUSTOMER\nSELECT 2\nskip\n"}}}}),
      output_uri);
  EXPECT_EQ(followed, Json::array());
  const Json definition = client.Call("textDocument/definition",
                                      {{"textDocument", {{"uri", output_uri}}},
                                       {"position", {{"line", 2}, {"character", 0}}}})["result"];
  EXPECT_EQ(definition["uri"], source_uri);
  EXPECT_EQ(definition["range"]["start"]["line"], 2);
}

}  // namespace
}  // namespace prg2zarvo
