// End-to-end tests of what the batch front end reports, on the real binary.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "batch/core/summary.h"
#include "batch/report/work_history.h"
#include "rules/rule.h"
#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::PlainWarning;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WithoutOutputPlaces;
using test_support::WriteTree;

// The lines of `err` that are diagnostics of `path`.
std::string DiagnosticsOf(const std::string& err, std::string_view path) {
  // Drops the summary and the lines of other files, so that a test can compare one file's
  // diagnostics exactly.
  std::string lines;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    // The + 1 keeps the line end, so the collected lines join up again just as they were printed.
    const std::string_view line = std::string_view(err).substr(start, end - start + 1);
    // The colon belongs to the prefix and the match is at the start of the line, so diagnostics of
    // ref/A.prg are not taken for those of A.prg.
    if (line.substr(0, path.size() + 1) == std::string(path) + ":") lines += line;
    start = end + 1;
  }
  return lines;
}

// A key that runs on into a longer word is reported with the word, the key
// and what the line became, and the output stays the plain conversion.
TEST(Reporting, KeywordRunOnIntoALongerWord) {
  ScratchDirectory scratch;
  const std::string source =
      "SET DEVICE TO PRINTER\r\n"
      "  next_char := 1\r\n"
      "ZAPARQ( {1} )\r\n"
      "USEREDE( x )\r\n"
      "SET SCOREBOARDX\r\n"
      "SET PRINT ON\r\n"
      "set print off\r\n"
      "SET DEVICE TO PRINT\r\n"
      "NEXT i\r\n"
      "NEXT\r\n"
      "ZAP&&now\r\n";
  WriteTree(scratch.Path("A.prg"), source);
  WriteTree(scratch.Path("ref/A.prg"), source);
  // Converts the copy without any options, its name given as input, to get the plain conversion
  // that A.pgm is compared with at the end.
  ASSERT_EQ(RunPrg2zarvo({}, scratch.path(), "ref/A\n").exit_status, 0);

  const RunResult run = RunPrg2zarvo({"A.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  // Only the key is replaced and the rest of the word stays: PRINT of PRINTER becomes PRINTER, and
  // the ER left over makes PRINTERER. The line with USEREDE is warned about although its text does
  // not change. A line can give two diagnostics at one place, the one of its rule and then
  // keyword-prefix.
  EXPECT_EQ(DiagnosticsOf(WithoutOutputPlaces(run.err), "A.prg"),
            "A.prg:1:1: warning: 'PRINTER' was read as PRINT of the keyword SET DEVICE TO PRINT; "
            "the line became 'SET OUTPUT TO PRINTERER' [keyword-prefix]\n"
            "A.prg:2:3: warning: 'next_char' was read as the keyword NEXT; the line became "
            "'ENDFOR_char := 1' [keyword-prefix]\n"
            "A.prg:3:1: warning: " +
                PlainWarning("ZAP") +
                " [zap-removed]\n"
                "A.prg:3:1: warning: 'ZAPARQ' was read as the keyword ZAP; the line became "
                "'*!!! " +
                PlainWarning("ZAP") +
                "' [keyword-prefix]\n"
                "A.prg:4:1: warning: 'USEREDE' was read as the keyword USE; the line became "
                "'USEREDE( x )' [keyword-prefix]\n"
                "A.prg:5:1: note: SET SCOREBOARD line left blank [set-scoreboard-removed]\n"
                "A.prg:5:1: warning: 'SCOREBOARDX' was read as SCOREBOARD of the keyword SET "
                "SCOREBOARD; the line became empty [keyword-prefix]\n"
                "A.prg:11:1: warning: " +
                PlainWarning("ZAP") + " [zap-removed]\n");
  EXPECT_EQ(Contents(scratch.Path("A.pgm")), Contents(scratch.Path("ref/A.pgm")));
}

// How many times each rule id stands in `text` as `before` ID `after`.
std::map<std::string, int> RuleCounts(const std::string& text, const std::string& before,
                                      const std::string& after) {
  // Rules that are not found get no entry rather than a zero, so the result can be compared
  // directly with a map of the expected rules.
  std::map<std::string, int> counts;
  for (const RuleInfo& rule : ReportedRules()) {
    // The text on both sides pins the whole id, so an id that is part of a longer one is not
    // counted.
    const std::string needle = before + std::string(rule.id) + after;
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1)) {
      ++n;
    }
    if (n > 0) counts[std::string(rule.id)] = n;
  }
  return counts;
}

// The counts per rule on the review site's index.
std::map<std::string, int> SiteCounts(const std::string& index) {
  // The lazy match stops at the first numeric cell after the row's id, which holds the count. A
  // dot does not match a line end here, so a row has to stand on one line.
  static const std::regex kRow("<tr id=\"rule-([a-z-]+)\">.*?<td class=\"num\">([0-9]+)</td>");
  std::map<std::string, int> counts;
  for (std::sregex_iterator it(index.begin(), index.end(), kRow), end; it != end; ++it) {
    counts[(*it)[1]] = std::stoi((*it)[2]);
  }
  return counts;
}

// Gives eight diagnostics of eight rules, one each: five in A.prg, three in B.prg. B.prg has no
// carriage returns, which accounts for lf-line-ends.
void WriteMixedTree(const ScratchDirectory& scratch) {
  WriteTree(scratch.Path("app/A.prg"),
            "ZAP\r\nPACK\r\nSET DELETED ON\r\n@ 1,1 GET x PICTURE 'L'\r\nSELE 2\r\n");
  WriteTree(scratch.Path("app/B.prg"), "USE\nSET SAFETY OFF\n");
}

// Selection decides what standard error, both reports, the review site and
// the summary show, alike, and never what is written.
TEST(Reporting, SelectionAppliesToEveryReportAlike) {
  // Repeated --select options add up and --ignore takes away from them: set-* with lf-line-ends,
  // less set-safety-removed, leaves two rules. A minimum of warning drops the three notes from the
  // eight, and a minimum of error leaves nothing, while the run still succeeds.
  const struct {
    std::vector<std::string> args;
    std::map<std::string, int> counts;
  } kCases[] = {
      {{},
       {{"abbreviated-keyword", 1},
        {"close-table-alias", 1},
        {"lf-line-ends", 1},
        {"pack-removed", 1},
        {"picture-logical", 1},
        {"set-deleted-removed", 1},
        {"set-safety-removed", 1},
        {"zap-removed", 1}}},
      {{"--select", "picture-*,zap-removed"}, {{"picture-logical", 1}, {"zap-removed", 1}}},
      {{"--ignore", "zap-removed", "--ignore=set-*,abbreviated-keyword"},
       {{"close-table-alias", 1},
        {"lf-line-ends", 1},
        {"pack-removed", 1},
        {"picture-logical", 1}}},
      {{"--select=set-*", "--select", "lf-line-ends", "--ignore", "set-safety-removed"},
       {{"lf-line-ends", 1}, {"set-deleted-removed", 1}}},
      {{"--min-severity", "warning"},
       {{"abbreviated-keyword", 1},
        {"close-table-alias", 1},
        {"pack-removed", 1},
        {"picture-logical", 1},
        {"zap-removed", 1}}},
      {{"--min-severity=error"}, {}},
  };
  ScratchDirectory scratch;
  WriteMixedTree(scratch);
  std::string outputs;
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    for (const char* arg :
         {"--force", "--report", "r.json", "--report", "r.sarif", "--html", "site", "app"}) {
      args.push_back(arg);
    }
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult run = RunPrg2zarvo(args, scratch.path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // On standard error the id stands in brackets at the end of a line. The summary names rules
    // without brackets, so its counts are not mixed in.
    EXPECT_EQ(RuleCounts(WithoutOutputPlaces(run.err), "[", "]\n"), c.counts) << run.err;
    // The work items are those of the outputs, whatever is reported.
    std::string json = Contents(scratch.Path("r.json"));
    // Work items name rules as well and would be counted along with the diagnostics. Each pass
    // cuts from one such list up to the "diagnostics" key after it, which also removes the text
    // searched for, so the loop ends.
    for (std::size_t at; (at = json.find("\"work_items\": [")) != std::string::npos;) {
      json.erase(at, json.find("\"diagnostics\"", at) - at);
    }
    EXPECT_EQ(RuleCounts(json, "\"rule\": \"", "\""), c.counts);
    EXPECT_EQ(RuleCounts(Contents(scratch.Path("r.sarif")), "\"ruleId\": \"", "\""), c.counts);
    EXPECT_EQ(SiteCounts(Contents(scratch.Path("site/index.html"))), c.counts);
    const std::string written =
        Contents(scratch.Path("app/A.pgm")) + Contents(scratch.Path("app/B.pgm"));
    // The first case, which selects nothing, sets the outputs that every later case must
    // reproduce.
    if (outputs.empty()) outputs = written;
    EXPECT_EQ(written, outputs);
  }
}

// -q shows warnings and the summary, -qq only errors; the notes said of
// whole files come once, counted, and one by one with -v.
TEST(Reporting, QuietAndVerboseLadder) {
  // C.prg adds a second file with line-feed ends, so lf-line-ends counts 2, but it leaves no work:
  // the six open items are four in A.prg and two in B.prg, and one output of three is finished.
  // The eight lines read are 5, 2 and 1.
  ScratchDirectory scratch;
  WriteMixedTree(scratch);
  WriteTree(scratch.Path("app/C.prg"), "x\n");
  // The later runs find the outputs unchanged.
  const std::string summary_rest =
      "prg2zarvo: 8 lines read, 9 lines written\n"
      "prg2zarvo: diagnostics by rule: picture-logical 1, close-table-alias 1, pack-removed 1, "
      "zap-removed 1, set-deleted-removed 1, set-safety-removed 1, lf-line-ends 2, "
      "abbreviated-keyword 1\n"
      "prg2zarvo: work left: 6 open items in the outputs; 1 of 3 outputs "
      "finished\n"
      "prg2zarvo: most manual work left: app/A.prg (4), app/B.prg (2)\n";
  // Only the first run converts anything and has no earlier run to compare with, hence the two
  // forms of the summary.
  const std::string summary =
      "prg2zarvo: 3 files: 3 converted, 0 unchanged, 0 skipped, 0 failed\n" + summary_rest;
  // A run after another over the same files says what moved since.
  const std::string summary_again =
      "prg2zarvo: 3 files: 0 converted, 3 unchanged, 0 skipped, 0 failed\n" + summary_rest +
      "prg2zarvo: work left: 6, no change since " + Today() + "\n";
  const std::string a_warnings =
      "app/A.prg:1:1: warning: " + PlainWarning("ZAP") + " [zap-removed]\n" +
      "app/A.prg:2:1: warning: " + PlainWarning("PACK") + " [pack-removed]\n" +
      "app/A.prg:4:13: warning: Zarvo Can Use An Option Expression For Logicals "
      "[picture-logical]\n"
      "app/A.prg:5:1: warning: 'SELE' is an abbreviation of SELECT, which is not translated; "
      "write it in full or convert with --expand-abbreviations [abbreviated-keyword]\n";
  // Starts at the position, so that the path of either file can be put in front.
  const std::string lf_note =
      ":1:1: note: file without carriage returns: read and written with line-feed line ends "
      "[lf-line-ends]\n";

  RunResult run = RunPrg2zarvo({"-q", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  // The notes are missing here, yet the summary still counts their rules.
  EXPECT_EQ(WithoutOutputPlaces(run.err), a_warnings + "app/B.prg:1:1: warning: " +
                                             PlainWarning("USE") + " [close-table-alias]\n" +
                                             summary);
  run = RunPrg2zarvo({"-qq", "app", "missing.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  // The whole of standard error is compared: with -qq neither the warnings nor the summary may
  // appear beside the failure.
  EXPECT_EQ(run.err, "prg2zarvo: missing.prg: No such file or directory\n");

  run = RunPrg2zarvo({"app"}, scratch.path());
  // Cuts off the diagnostics of A.prg and compares all that follows, so the note on line ends must
  // come once, with its count, between the last diagnostic and the summary.
  EXPECT_EQ(WithoutOutputPlaces(run.err.substr(run.err.find("app/B.prg:1:1: warning"))),
            "app/B.prg:1:1: warning: " + PlainWarning("USE") + " [close-table-alias]\n" +
                "app/B.prg:2:1: note: SET SAFETY line left blank [set-safety-removed]\n"
                "prg2zarvo: note: 2 files read with line-feed line ends [lf-line-ends]\n" +
                summary_again);
  run = RunPrg2zarvo({"-v", "app"}, scratch.path());
  EXPECT_NE(run.err.find("app/B.prg" + lf_note), std::string::npos) << run.err;
  // The summary must follow the note of C.prg directly, which leaves no place for the counted note
  // once each file has its own.
  EXPECT_NE(run.err.find("app/C.prg" + lf_note + summary_again), std::string::npos) << run.err;
}

TEST(Reporting, ManyShortenedKeywordsPointToTheirExpansion) {
  ScratchDirectory scratch;
  std::string source;
  // The numbers stay below ten, so each line is exactly 8 bytes long, line end included. Cutting 8
  // bytes therefore leaves nine whole lines.
  for (int i = 0; i < 10; ++i) source += "SELE " + std::to_string(i) + "\r\n";
  WriteTree(scratch.Path("A.prg"), source.substr(0, source.size() - 8));
  RunResult run = RunPrg2zarvo({"-q", "A.prg"}, scratch.path());
  // Nine shortened keywords are still too few for the hint; the tenth, written next, brings it.
  EXPECT_EQ(run.err.find("hint:"), std::string::npos) << run.err;
  WriteTree(scratch.Path("A.prg"), source);
  run = RunPrg2zarvo({"-q", "A.prg"}, scratch.path());
  EXPECT_NE(run.err.find("\nprg2zarvo: hint: --expand-abbreviations translates the 10 "
                         "shortened keywords warned about as abbreviated-keyword\n"),
            std::string::npos)
      << run.err;
  // With the keywords expanded there is nothing left to point to, so the hint must go.
  run = RunPrg2zarvo({"-q", "--expand-abbreviations", "A.prg"}, scratch.path());
  EXPECT_EQ(run.err.find("hint:"), std::string::npos) << run.err;
  // Groups are counted from the right, so the first may be shorter: 11333444 splits into 11, 333
  // and 444. Three digits get no comma.
  EXPECT_EQ(GroupedNumber(1903), "1,903");
  EXPECT_EQ(GroupedNumber(11333444), "11,333,444");
  EXPECT_EQ(GroupedNumber(999), "999");
}

}  // namespace
}  // namespace prg2zarvo
