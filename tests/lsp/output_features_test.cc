// What the server gives in an output: its open work items and conflict
// regions as the buffer changes, hover, the source line of each line, and
// the actions that finish an item or settle a conflict.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
using test_support::PlainWarning;

// A source of our own in cp437 (byte 0x82 is e-acute), with a warning line
// of its own (SELECT by number), a shortened keyword left as it stands, a
// PICTURE function and a placeholder (CLOSE PROCEDURE with none known).
constexpr char kSource[] =
    "SELECT 1\r\n"
    "sele 2\r\n"
    "use CUSTOMER\r\n"
    "@ 1,2 say \"\x82t\xE9\" picture \"@!\"\r\n"
    "close procedure\r\n"
    "set deleted on\r\n"
    "skip\r\n";

// "LINE CODE" of each diagnostic ("LINE-END CODE" for one over lines), the
// code "-" when there is none.
std::vector<std::string> Shown(const Json& diagnostics) {
  std::vector<std::string> shown;
  for (const Json& d : diagnostics) {
    const long start = d["range"]["start"]["line"];
    const long end = d["range"]["end"]["line"];
    shown.push_back(std::to_string(start) + (end != start ? "-" + std::to_string(end) : "") + " " +
                    d.value("code", "-"));
  }
  return shown;
}

Json Range(long line, long start, long end_line, long end) {
  return {{"start", {{"line", line}, {"character", start}}},
          {"end", {{"line", end_line}, {"character", end}}}};
}

class OutputFeatures : public ::testing::Test {
 protected:
  OutputFeatures() : server_(ServerSettings{"/", {}}), client_(server_) {
    test_support::WriteTree(scratch_.Path("app/MAIN.prg"), kSource);
    const test_support::RunResult run = test_support::RunPrg2zarvo({"-q", "app"}, scratch_.path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The editor holds the output decoded from cp437, its lines ended by
    // line feeds.
    std::string output = test_support::Contents(scratch_.Path("app/MAIN.pgm"));
    std::string decoded;
    for (const char c : output) {
      if (c == '\r') continue;
      if (c == '\x82') {
        decoded += "\xC3\xA9";
      } else if (c == '\xE9') {
        decoded += "\xCE\x98";  // cp437's theta
      } else {
        decoded += c;
      }
    }
    text_ = decoded;
    uri_ = UriOfPath(scratch_.Path("app/MAIN.pgm"));
    source_uri_ = UriOfPath(scratch_.Path("app/MAIN.prg"));
    client_.Initialize(UriOfPath(scratch_.path()));
  }

  Json Open() {
    return LastDiagnostics(
        client_.Notify(
            "textDocument/didOpen",
            {{"textDocument",
              {{"uri", uri_}, {"languageId", "zarvo"}, {"version", 1}, {"text", text_}}}}),
        uri_);
  }
  Json Change(const Json& range, const std::string& text) {
    return LastDiagnostics(
        client_.Notify("textDocument/didChange",
                       {{"textDocument", {{"uri", uri_}, {"version", ++version_}}},
                        {"contentChanges", Json::array({{{"range", range}, {"text", text}}})}}),
        uri_);
  }
  Json At(const std::string& method, long line) {
    return client_.Call(method, {{"textDocument", {{"uri", uri_}}},
                                 {"position", {{"line", line}, {"character", 2}}}})["result"];
  }
  Json Actions(long line) {
    return client_.Call("textDocument/codeAction",
                        {{"textDocument", {{"uri", uri_}}},
                         {"range", Range(line, 0, line, 0)},
                         {"context", {{"diagnostics", Json::array()}}}})["result"];
  }

  test_support::ScratchDirectory scratch_;
  ProgramServer server_;
  LspClient client_;
  std::string text_;
  std::string uri_;
  std::string source_uri_;
  int version_ = 1;
};

TEST_F(OutputFeatures, OpenItemsFollowTheBufferBeforeAnythingIsSaved) {
  ASSERT_EQ(text_, "*!!! " + PlainWarning("SELECT 1") +
                       "\n"
                       "sele 2\n"
                       "use CUSTOMER\n"
                       "*!!! You Need To Translate Picture Functions Manually\n"
                       "@ 1,2 say \"\xC3\xA9t\xCE\x98\" PICTURE '@!' \n"
                       "*!!! " +
                       PlainWarning("CLOSE PROCEDURE") +
                       "\n"
                       "* UNLOAD ???\n"
                       "skip\n");
  const Json opened = Open();
  EXPECT_EQ(Shown(opened),
            (std::vector<std::string>{"0 select-alias", "1 abbreviated-keyword",
                                      "3 picture-function", "5 unload-name", "6 unload-name"}));
  EXPECT_EQ(opened[0]["severity"], 2);
  EXPECT_EQ(opened[0]["message"], PlainWarning("SELECT 1"));
  EXPECT_EQ(opened[1]["range"], Range(1, 0, 1, 6));
  EXPECT_EQ(opened[1]["codeDescription"]["href"].get<std::string>().substr(0, 8), "file:///");

  struct Step {
    Json range;
    std::string text;
    std::vector<std::string> shown;
  } steps[] = {
      // Lines written above the items move them, and are no items.
      {Range(0, 0, 0, 0),
       "* by hand\n* by hand\n",
       {"2 select-alias", "3 abbreviated-keyword", "5 picture-function", "7 unload-name",
        "8 unload-name"}},
      // The warning line deleted: its item is done.
      {Range(2, 0, 3, 0),
       "",
       {"2 abbreviated-keyword", "4 picture-function", "7 unload-name", "6 unload-name"}},
      // The shortened keyword written in full: done too.
      {Range(2, 0, 2, 4), "SELECT", {"4 picture-function", "6 unload-name", "7 unload-name"}},
      // The placeholder replaced by hand.
      {Range(7, 0, 7, 12), "UNLOAD PROCS", {"4 picture-function", "6 unload-name"}},
      // A warning line written by hand is no item of the ledger, as
      // --status counts none either.
      {Range(0, 0, 0, 0), "*!!! check the totals\n", {"5 picture-function", "7 unload-name"}},
  };
  for (const Step& step : steps) {
    std::vector<std::string> expected = step.shown;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::stol(a) < std::stol(b);
    });
    EXPECT_EQ(Shown(Change(step.range, step.text)), expected) << step.text;
  }
}

TEST_F(OutputFeatures, HoverTellsTheRuleAndTheSourceLineDecoded) {
  Open();
  const Json hover = At("textDocument/hover", 3);
  const std::string shown = hover["contents"]["value"];
  EXPECT_EQ(shown.substr(0, 22), "**picture-function**: ");
  EXPECT_NE(shown.find(
                "\n\nFrom MAIN.prg:4:\n\n```\n@ 1,2 say \"\xC3\xA9t\xCE\x98\" picture \"@!\"\n```"),
            std::string::npos)
      << shown;
  // No item on a statement line: nothing to show.
  EXPECT_EQ(At("textDocument/hover", 2), nullptr);
}

TEST_F(OutputFeatures, DefinitionIsTheSourceLineThatProducedTheLine) {
  Open();
  Change(Range(2, 0, 2, 0), "* by hand\n");
  struct Case {
    long line;
    long source_line;
  } cases[] = {
      {0, 0}, {1, 1}, {2, 1},  // written by hand: the line above's
      {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}, {8, 6},
  };
  for (const Case& c : cases) {
    const Json location = At("textDocument/definition", c.line);
    EXPECT_EQ(location["uri"], source_uri_) << c.line;
    EXPECT_EQ(location["range"]["start"]["line"], c.source_line) << c.line;
  }
  EXPECT_EQ(At("textDocument/definition", 4)["range"], Range(3, 0, 3, 28));
  EXPECT_EQ(At("textDocument/definition", 40), nullptr);
}

TEST_F(OutputFeatures, ActionsDeleteAWarningLineAndOpenItsSource) {
  Open();
  const Json actions = Actions(3);
  ASSERT_EQ(actions.size(), 4u);
  EXPECT_EQ(actions[0]["title"], "Delete this warning line");
  EXPECT_EQ(actions[0]["edit"]["changes"][uri_],
            Json::array({{{"range", Range(3, 0, 4, 0)}, {"newText", ""}}}));
  EXPECT_EQ(actions[1]["title"], "Open the source line");
  EXPECT_EQ(actions[2]["title"], "Mark all warnings done in this file (unsafe fix)");
  EXPECT_EQ(actions[3]["title"], "Convert this file");
  // A range from before the first line starts at it.
  const Json from_before = client_.Call("textDocument/codeAction",
                                        {{"textDocument", {{"uri", uri_}}},
                                         {"range", Range(-3, 0, 0, 0)},
                                         {"context", {{"diagnostics", Json::array()}}}})["result"];
  ASSERT_EQ(from_before.size(), 4u);
  EXPECT_EQ(from_before[0]["edit"]["changes"][uri_][0]["range"], Range(0, 0, 1, 0));
  // A statement line has no deletion.
  ASSERT_EQ(Actions(2).size(), 3u);
  const Json command = actions[1]["command"];
  const Json answer =
      client_.Call("workspace/executeCommand",
                   {{"command", command["command"]}, {"arguments", command["arguments"]}});
  EXPECT_EQ(answer["result"]["uri"], source_uri_);
  ASSERT_EQ(client_.others().size(), 1u);
  const Json& show = client_.others()[0];
  EXPECT_EQ(show["method"], "window/showDocument");
  EXPECT_EQ(show["params"]["uri"], source_uri_);
  EXPECT_EQ(show["params"]["selection"]["start"]["line"], 3);
  // The client's answer to it is taken in silence.
  EXPECT_TRUE(
      client_.Send({{"jsonrpc", "2.0"}, {"id", show["id"]}, {"result", {{"success", true}}}})
          .empty());
  EXPECT_EQ(
      client_.Call("workspace/executeCommand", {{"command", "prg2zarvo.unknown"}})["error"]["code"],
      kInvalidParams);
}

TEST_F(OutputFeatures, MarkingAllWarningsDoneIsUnsafeAndNoPartOfFixAll) {
  Open();
  auto asked = [&](Json only) {
    Json context = {{"diagnostics", Json::array()}};
    if (!only.is_null()) context["only"] = std::move(only);
    Json titles = Json::array();
    const Json answer = client_.Call(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", uri_}}}, {"range", Range(7, 0, 7, 0)}, {"context", context}});
    for (const Json& action : answer["result"]) titles.push_back(action["title"]);
    return titles;
  };
  const std::string mark = "Mark all warnings done in this file (unsafe fix)";
  EXPECT_EQ(asked(nullptr), Json::array({"Open the source line", mark, "Convert this file"}));
  EXPECT_EQ(asked(Json::array({"source"})), Json::array({mark, "Convert this file"}));
  EXPECT_EQ(asked(Json::array({"source.fixAll"})), Json::array());
  EXPECT_EQ(asked(Json::array({"quickfix"})), Json::array());

  // It deletes every warning line that is an open item, from anywhere in
  // the file; placeholders and lines written by hand stay.
  Change(Range(0, 0, 0, 0), "*!!! by hand\n");
  const Json actions = client_.Call("textDocument/codeAction",
                                    {{"textDocument", {{"uri", uri_}}},
                                     {"range", Range(8, 0, 8, 0)},
                                     {"context", {{"only", Json::array({"source"})}}}})["result"];
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]["kind"], kMarkDoneKind);
  EXPECT_EQ(actions[0]["isPreferred"], false);
  EXPECT_EQ(actions[0]["edit"]["changes"][uri_],
            Json::array({{{"range", Range(1, 0, 2, 0)}, {"newText", ""}},
                         {{"range", Range(4, 0, 5, 0)}, {"newText", ""}},
                         {{"range", Range(6, 0, 7, 0)}, {"newText", ""}}}));
  // Once no warning line is left open, it is not offered.
  Change(Range(6, 0, 7, 0), "");
  Change(Range(4, 0, 5, 0), "");
  Change(Range(1, 0, 2, 0), "");
  EXPECT_EQ(asked(Json::array({"source"})), Json::array({"Convert this file"}));
}

TEST_F(OutputFeatures, DiagnosticsArePulledAsTheyPublished) {
  const Json opened = Open();
  auto pulled = [&](const std::string& uri) {
    return client_.Call("textDocument/diagnostic", {{"textDocument", {{"uri", uri}}}});
  };
  Json answer = pulled(uri_);
  EXPECT_EQ(answer["result"]["kind"], "full");
  EXPECT_EQ(answer["result"]["items"], opened);
  const Json changed = Change(Range(0, 0, 1, 0), "");
  EXPECT_EQ(pulled(uri_)["result"]["items"], changed);
  EXPECT_NE(changed, opened);
  // A source: the conversion's diagnostics, as published.
  const Json source = LastDiagnostics(
      client_.Notify(
          "textDocument/didOpen",
          {{"textDocument", {{"uri", source_uri_}, {"version", 1}, {"text", "sele 2\nskip\n"}}}}),
      source_uri_);
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(pulled(source_uri_)["result"]["items"], source);
  // A document not open is an error, as for every request on one.
  EXPECT_EQ(pulled(UriOfPath(scratch_.Path("app/OTHER.pgm")))["error"]["code"], kRequestFailed);
}

TEST_F(OutputFeatures, ConflictRegionsAreErrorsWithAnActionForEachSide) {
  text_ =
      "skip\n<<<<<<< edited MAIN.pgm\nUSE ORDERS\n=======\nuse CUSTOMER\n"
      ">>>>>>> converted from MAIN.prg\nskip\n";
  const Json opened = Open();
  ASSERT_EQ(Shown(opened), (std::vector<std::string>{"1-5 merge-conflict"}));
  EXPECT_EQ(opened[0]["severity"], 1);
  EXPECT_EQ(opened[0]["range"], Range(1, 0, 5, 31));
  const Json actions = Actions(3);
  ASSERT_GE(actions.size(), 2u);
  EXPECT_EQ(actions[0]["title"], "Keep the edited side");
  EXPECT_EQ(actions[0]["edit"]["changes"][uri_],
            Json::array({{{"range", Range(1, 0, 6, 0)}, {"newText", "USE ORDERS\n"}}}));
  EXPECT_EQ(actions[1]["title"], "Take the converted side");
  EXPECT_EQ(actions[1]["edit"]["changes"][uri_][0]["newText"], "use CUSTOMER\n");
  // Taken: the region and its diagnostic are gone.
  EXPECT_EQ(Change(Range(1, 0, 6, 0), "use CUSTOMER\n"), Json::array());
}

TEST_F(OutputFeatures, AnOpenSourceIsConvertedFromItsBuffer) {
  Open();
  // The source opened and changed in the editor: the output's items are
  // found from the conversion of the buffer, not of the file: the warning
  // lines that conversion no longer writes are no items of it.
  std::string source = "SELECT 1\nSELECT 2\nuse CUSTOMER\n";
  const std::vector<Json> sent =
      client_.Notify("textDocument/didOpen",
                     {{"textDocument", {{"uri", source_uri_}, {"version", 1}, {"text", source}}}});
  EXPECT_EQ(Shown(LastDiagnostics(sent, uri_)), (std::vector<std::string>{"0 select-alias"}));
}

TEST_F(OutputFeatures, ASourceThatIsNoRegularFileIsNotRead) {
  // A FIFO in the source's place would hold the server up if it were read.
  ASSERT_EQ(::unlink(scratch_.Path("app/MAIN.prg").c_str()), 0);
  ASSERT_EQ(::mkfifo(scratch_.Path("app/MAIN.prg").c_str(), 0600), 0);
  // The output's own warning lines and placeholder only, of no known rule.
  EXPECT_EQ(Shown(Open()), (std::vector<std::string>{"0 -", "3 -", "5 -", "6 -"}));
  EXPECT_EQ(At("textDocument/definition", 2), nullptr);
}

}  // namespace
}  // namespace prg2zarvo
