// End-to-end tests of how program text is shown: decoded from each file's
// code page in diagnostics, both reports and the review site, while the bytes
// written stay exactly the conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WithoutOutputPlaces;
using test_support::WriteTree;

struct Case {
  std::vector<std::string> args;  // how the code page is chosen
  std::string bytes;              // program text of the source
  std::string code_page;          // the code page it is shown in
  std::string utf8;               // what is shown
};

// A line whose diagnostic quotes the line as it became, with `bytes` in it.
std::string SourceWith(const std::string& bytes) { return "USEX('" + bytes + "')\r\n"; }

TEST(ProgramText, ShownInItsCodePageEverywhere) {
  const Case kCases[] = {
      {{"--encoding", "cp437"}, "\x80\x81 \xB3", "cp437", "\xC3\x87\xC3\xBC \xE2\x94\x82"},
      {{"--encoding=cp850"}, "execu\x87\xC6o", "cp850", "execu\xC3\xA7\xC3\xA3o"},
      {{"--encoding=cp852"}, "\xA5\x9F\xA7", "cp852", "\xC4\x85\xC4\x8D\xC5\xBE"},
      {{"--encoding=cp866"},
       "\xAF\xE0\xA8\xA2\xA5\xE2",
       "cp866",
       "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {{"--encoding=cp1252"}, "\x80 \xE7\xE3", "cp1252", "\xE2\x82\xAC \xC3\xA7\xC3\xA3"},
      {{"--encoding=iso-8859-1"}, "\xE4\xF6\xFC", "iso-8859-1", "\xC3\xA4\xC3\xB6\xC3\xBC"},
      {{"--encoding=utf-8"}, "a\xC3\xA7\xC3\xA3o", "utf-8", "a\xC3\xA7\xC3\xA3o"},
      // Without an encoding: UTF-8 found as such, anything else cp437.
      {{}, "a\xC3\xA7\xC3\xA3o", "utf-8", "a\xC3\xA7\xC3\xA3o"},
      {{}, "execu\x87\xC6o", "cp437", "execu\xC3\xA7\xE2\x95\x9Eo"},
      // A byte that does not decode is shown, as an escape.
      {{"--encoding=utf-8"}, "a\xFF", "utf-8", "a\\xFF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code_page + ": " + c.bytes);
    ScratchDirectory scratch;
    const std::string source = SourceWith(c.bytes);
    WriteTree(scratch.Path("P.prg"), source);
    for (const bool html : {false, true}) {
      std::vector<std::string> args = c.args;
      for (const char* arg : {"--force", "--report", "r.json", "--report", "r.sarif"}) {
        args.push_back(arg);
      }
      if (html) args.insert(args.end(), {"--html", "site"});
      args.push_back("P.prg");
      const RunResult run = RunPrg2zarvo(args, scratch.path());
      EXPECT_EQ(run.exit_status, 0) << run.err;
      const std::string message =
          "'USEX' was read as the keyword USE; the line became 'USEX('" + c.utf8 + "')'";
      EXPECT_NE(WithoutOutputPlaces(run.err).find("P.prg:1:1: warning: " + message +
                                                  " [keyword-prefix]\n"),
                std::string::npos)
          << run.err;
      std::string in_json;  // the message as a JSON string holds it
      for (const char ch : message)
        in_json += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
      const std::string json = Contents(scratch.Path("r.json"));
      EXPECT_NE(json.find("\"message\": \"" + in_json + "\""), std::string::npos) << json;
      EXPECT_NE(json.find("\"code_page\": \"" + c.code_page + "\""), std::string::npos);
      EXPECT_NE(Contents(scratch.Path("r.sarif")).find("\"text\": \"" + in_json + "\""),
                std::string::npos);
      EXPECT_EQ(Contents(scratch.Path("P.pgm")), source);
    }
    const std::string page = Contents(scratch.Path("site/P.prg.html"));
    EXPECT_NE(page.find("<p\nid=1>USEX('" + c.utf8 + "')<div class=d>"), std::string::npos) << page;
    EXPECT_NE(page.find("the line became 'USEX('" + c.utf8 + "')'"), std::string::npos);
    EXPECT_NE(page.find("<span id=\"code-page\">" + c.code_page + "</span>"), std::string::npos);
  }
}

TEST(ProgramText, APerPathTableSetsTheCodePageOfItsFiles) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("prg2zarvo.toml"),
            "encoding = \"cp850\"\n[per-path.\"ru/*\"]\nencoding = \"cp866\"\n");
  WriteTree(scratch.Path("ru/R.prg"), SourceWith("\xAF\xE0"));
  WriteTree(scratch.Path("pt/P.prg"), SourceWith("\x87\xC6"));
  const RunResult run = RunPrg2zarvo({"-q", "--report", "r.json", "."}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("'USEX('\xC3\xA7\xC3\xA3')'"), std::string::npos) << run.err;  // çã
  EXPECT_NE(run.err.find("'USEX('\xD0\xBF\xD1\x80')'"), std::string::npos) << run.err;  // пр
  const std::string json = Contents(scratch.Path("r.json"));
  EXPECT_NE(json.find("\"path\": \"ru/R.prg\", \"output\": \"ru/R.pgm\", \"status\": "
                      "\"converted\", \"line_ends\": \"dos\", \"code_page\": \"cp866\""),
            std::string::npos)
      << json;
}

TEST(ProgramText, AnUnknownCodePageIsAUsageError) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("P.prg"), "x\r\n");
  const RunResult run = RunPrg2zarvo({"--encoding", "cp9999", "P.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, "prg2zarvo: unknown code page 'cp9999'\n");
  EXPECT_FALSE(test_support::PathExists(scratch.Path("P.pgm")));
}

}  // namespace
}  // namespace prg2zarvo
