// What the server gives in a source: the conversion's diagnostics as the
// buffer changes, hover, the shortened-keyword fix and its fix-all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/lsp_client.h"
#include "lsp/program_server.h"
#include "lsp/text_document.h"
#include "lsp/uri.h"
#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::LastDiagnostics;
using test_support::LspClient;
using test_support::PlainWarning;

// A program of our own with a shortened keyword on three lines (one
// indented), a SELECT by number and a PICTURE function.
constexpr char kProgram[] =
    "sele 2\r\n"
    "SELECT 1\r\n"
    "  REST SCRE\r\n"
    "set colo to W/B\r\n"
    "@ 1,2 say X picture \"@!\"\r\n"
    "use A\r\n";

// "LINE:CHARACTER-LINE:CHARACTER SEVERITY CODE" of each diagnostic.
std::vector<std::string> Shown(const Json& diagnostics) {
  std::vector<std::string> shown;
  for (const Json& d : diagnostics) {
    const Json& range = d["range"];
    shown.push_back(std::to_string(range["start"]["line"].get<int>()) + ":" +
                    std::to_string(range["start"]["character"].get<int>()) + "-" +
                    std::to_string(range["end"]["line"].get<int>()) + ":" +
                    std::to_string(range["end"]["character"].get<int>()) + " " +
                    std::to_string(d["severity"].get<int>()) + " " + d["code"].get<std::string>());
  }
  return shown;
}

Json Range(int line, int start, int end_line, int end) {
  return {{"start", {{"line", line}, {"character", start}}},
          {"end", {{"line", end_line}, {"character", end}}}};
}

class SourceFeatures : public ::testing::Test {
 protected:
  SourceFeatures()
      : server_(ServerSettings{"/", {}}),
        client_(server_),
        uri_(UriOfPath(scratch_.Path("MAIN.prg"))) {}

  std::vector<Json> Open(const std::string& text) {
    return client_.Notify(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri_}, {"languageId", "clipper"}, {"version", 1}, {"text", text}}}});
  }
  std::vector<Json> Change(const Json& range, const std::string& text) {
    return client_.Notify("textDocument/didChange",
                          {{"textDocument", {{"uri", uri_}, {"version", ++version_}}},
                           {"contentChanges", Json::array({{{"range", range}, {"text", text}}})}});
  }
  Json Actions(int line, Json context = {{"diagnostics", Json::array()}}) {
    return client_.Call("textDocument/codeAction", {{"textDocument", {{"uri", uri_}}},
                                                    {"range", Range(line, 0, line, 0)},
                                                    {"context", context}})["result"];
  }

  test_support::ScratchDirectory scratch_;
  ProgramServer server_;
  LspClient client_;
  std::string uri_;
  int version_ = 1;
};

TEST_F(SourceFeatures, DiagnosticsAreTheBatchRunsAndFollowTheBuffer) {
  client_.Initialize(UriOfPath(scratch_.path()));
  const Json opened = LastDiagnostics(Open(kProgram), uri_);
  EXPECT_EQ(Shown(opened), (std::vector<std::string>{
                               "0:0-0:6 2 abbreviated-keyword",
                               "1:0-1:8 2 select-alias",
                               "2:2-2:11 2 abbreviated-keyword",
                               "3:0-3:15 2 abbreviated-keyword",
                               "4:12-4:24 2 picture-function",
                           }));
  EXPECT_EQ(opened[1]["message"], PlainWarning("SELECT 1"));
  EXPECT_EQ(opened[1]["codeDescription"]["href"].get<std::string>().substr(0, 8), "file:///");
  // The same file through the batch front end: the same diagnostics.
  test_support::WriteTree(scratch_.Path("MAIN.prg"), kProgram);
  const test_support::RunResult run =
      test_support::RunPrg2zarvo({"-n", "--no-config", "MAIN.prg"}, scratch_.path());
  std::string batch;
  for (const Json& d : opened) {
    batch += "MAIN.prg:" + std::to_string(d["range"]["start"]["line"].get<int>() + 1) + ":" +
             std::to_string(d["range"]["start"]["character"].get<int>() + 1) +
             ": warning: " + d["message"].get<std::string>() + " [" + d["code"].get<std::string>() +
             "]\n";
  }
  EXPECT_EQ(run.err.substr(0, batch.size()), batch);

  // Typed: SELECT written in full on line 1, the PICTURE line deleted.
  Change(Range(0, 0, 0, 4), "SELECT");
  const Json typed = LastDiagnostics(Change(Range(4, 0, 5, 0), ""), uri_);
  EXPECT_EQ(Shown(typed), (std::vector<std::string>{
                              "0:0-0:8 2 select-alias",
                              "1:0-1:8 2 select-alias",
                              "2:2-2:11 2 abbreviated-keyword",
                              "3:0-3:15 2 abbreviated-keyword",
                          }));
  // Closed: its diagnostics go.
  const std::vector<Json> closed =
      client_.Notify("textDocument/didClose", {{"textDocument", {{"uri", uri_}}}});
  EXPECT_EQ(LastDiagnostics(closed, uri_), Json::array());
}

TEST_F(SourceFeatures, TheWorkspaceConfigurationDecidesWhatIsReported) {
  test_support::WriteTree(scratch_.Path("prg2zarvo.toml"),
                          "ignore = [\"select-alias\", \"picture-function\"]\n");
  client_.Initialize(UriOfPath(scratch_.path()));
  EXPECT_EQ(
      Shown(LastDiagnostics(Open(kProgram), uri_)),
      (std::vector<std::string>{"0:0-0:6 2 abbreviated-keyword", "2:2-2:11 2 abbreviated-keyword",
                                "3:0-3:15 2 abbreviated-keyword"}));
  // Written in full by the conversion: notes, and nothing to fix.
  test_support::WriteTree(scratch_.Path("prg2zarvo.toml"),
                          "ignore = [\"select-alias\", \"picture-function\"]\n"
                          "expand-abbreviations = true\n");
  const Json expanded = LastDiagnostics(Change(Range(5, 0, 5, 0), ""), uri_);
  ASSERT_EQ(expanded.size(), 3u);
  EXPECT_EQ(expanded[0]["severity"], 3);
  EXPECT_EQ(Actions(0, {{"diagnostics", Json::array()}, {"only", {"quickfix", "source.fixAll"}}}),
            Json::array());
}

TEST_F(SourceFeatures, HoverShowsWhatTheLineBecomes) {
  client_.Initialize(UriOfPath(scratch_.path()));
  Open("SELECT 1\nset deleted on\n? \"\xC3\xA9\"\n@ 1,2 say X picture \"@!\"\n");
  struct Case {
    int line;
    std::string shown;
  } cases[] = {
      {0, "Becomes:\n\n```\n*!!! " + PlainWarning("SELECT 1") + "\n```"},
      {1, "Becomes no line of the output."},
      {2, "Becomes:\n\n```\n? \"\xC3\xA9\"\n```"},
      {3,
       "Becomes these lines:\n\n```\n*!!! You Need To Translate Picture Functions Manually\n"
       "@ 1,2 say X PICTURE '@!' \n```"},
  };
  for (const Case& c : cases) {
    const Json hover = client_.Call(
        "textDocument/hover",
        {{"textDocument", {{"uri", uri_}}}, {"position", {{"line", c.line}, {"character", 1}}}});
    EXPECT_EQ(hover["result"]["contents"]["value"], c.shown) << c.line;
  }
  EXPECT_EQ(
      client_.Call("textDocument/hover", {{"textDocument", {{"uri", uri_}}},
                                          {"position", {{"line", 9}, {"character", 0}}}})["result"],
      nullptr);
}

TEST_F(SourceFeatures, QuickFixWritesTheKeywordInFullAndFixAllEveryOne) {
  client_.Initialize(UriOfPath(scratch_.path()));
  Open(kProgram);
  // On the indented line: its own fix, preferred, then the fix-all.
  const Json actions = Actions(2);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["isPreferred"], true);
  EXPECT_EQ(actions[0]["title"], "Write RESTORE SCREEN in full (safe fix)");
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "abbreviated-keyword");
  EXPECT_EQ(actions[0]["edit"]["changes"][uri_],
            Json::array({{{"range", Range(2, 2, 2, 11)}, {"newText", "RESTORE SCREEN"}}}));
  EXPECT_EQ(actions[1]["kind"], kFixAllKind);
  // Last, "Convert this file", for clients that offer commands only so.
  EXPECT_EQ(actions[2]["title"], "Convert this file");
  EXPECT_EQ(actions[2]["command"]["command"], kConvertFileCommand);
  EXPECT_EQ(actions[2]["command"]["arguments"], Json::array({uri_}));
  // None on a line without a shortened keyword but the fix-all and the
  // conversion; only what `only` asks for.
  EXPECT_EQ(Actions(1).size(), 2u);
  EXPECT_EQ(Actions(1, {{"diagnostics", Json::array()}, {"only", {"quickfix"}}}), Json::array());
  const Json fix_all = Actions(0, {{"diagnostics", Json::array()}, {"only", {"source.fixAll"}}});
  ASSERT_EQ(fix_all.size(), 1u);
  // The fix-all's edits, applied from the last, leave nothing shortened:
  // the fixed program is what the batch front end reads with
  // --expand-abbreviations.
  const Json edits = fix_all[0]["edit"]["changes"][uri_];
  ASSERT_EQ(edits.size(), 3u);
  TextDocument fixed(kProgram);
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    const Json& range = (*edit)["range"];
    fixed.Replace({range["start"]["line"], range["start"]["character"]},
                  {range["end"]["line"], range["end"]["character"]},
                  (*edit)["newText"].get<std::string>(), PositionEncoding::kUtf16);
  }
  EXPECT_EQ(fixed.text(),
            "SELECT 2\r\nSELECT 1\r\n  RESTORE SCREEN\r\nSET COLOR TO W/B\r\n"
            "@ 1,2 say X picture \"@!\"\r\nuse A\r\n");
  const Json after =
      LastDiagnostics(client_.Notify("textDocument/didChange",
                                     {{"textDocument", {{"uri", uri_}, {"version", 9}}},
                                      {"contentChanges", Json::array({{{"text", fixed.text()}}})}}),
                      uri_);
  for (const Json& d : after) EXPECT_NE(d["code"], "abbreviated-keyword") << d;
}

TEST_F(SourceFeatures, RequestsOnDocumentsNotServedFail) {
  client_.Initialize(UriOfPath(scratch_.Path("app")));
  Open(kProgram);  // outside the workspace folder app/
  for (const char* method : {"textDocument/hover", "textDocument/codeAction"}) {
    for (const std::string& uri : {uri_, UriOfPath(scratch_.Path("app/NOTOPEN.prg"))}) {
      const Json answer = client_.Call(method, {{"textDocument", {{"uri", uri}}},
                                                {"position", {{"line", 0}, {"character", 0}}},
                                                {"range", Range(0, 0, 0, 0)}});
      EXPECT_EQ(answer["error"]["code"], kRequestFailed) << method << " " << uri;
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
