// The work ledger through the binary: a tree converted, finished in part by
// hand, its sources changed and converted again; what is left is counted,
// listed and gated from the items that still stand in the outputs.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "batch/report/work_history.h"
#include "state/content_hash.h"
#include "support/plain_conversion.h"
#include "support/report_validation.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::PlainWarning;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::ValidateJsonReport;
using test_support::ValidateSarif;
using test_support::WriteTree;

// The warning line of `statement`, as the plain conversion writes it.
std::string WarningLine(const std::string& statement) {
  return "*!!! " + PlainWarning(statement) + "\n";
}

// Replaces the first `from` in `text`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The summary's line of work left.
std::string WorkLeftLine(const RunResult& run) {
  const std::size_t at = run.err.find("prg2zarvo: work left: ");
  if (at == std::string::npos) return "(none)\n" + run.err;
  return run.err.substr(at, run.err.find('\n', at) - at);
}

const char kMain[] =
    "CLEAR\n"
    "SELECT 1\n"
    "USE\n"
    "SELE 2\n"
    "ZAP\n"
    "? 'a'\n"
    "? 'b'\n"
    "RETURN\n";

// Work left and finished count the items that stand in the outputs: a
// shortened keyword left as it was is one, as a warning line is; a line
// changed or removed is done, wherever the lines around it moved.
TEST(BatchLedger, WorkLeftCountsTheOpenItems) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kMain);
  WriteTree(scratch.Path("app/DONE.prg"), "SELECT 3\nCLEAR\n");
  const RunResult first = RunPrg2zarvo({"app"}, scratch.path());
  ASSERT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(WorkLeftLine(first),
            "prg2zarvo: work left: 6 open items in the outputs; 0 of 2 "
            "outputs finished");

  // By hand: DONE's one warning removed, MAIN's ZAP warning and
  // placeholder removed, lines put in above the rest.
  std::string main = Contents(scratch.Path("app/MAIN.pgm"));
  main = Replaced(main, WarningLine("ZAP"), "");
  main = Replaced(main, "* CLOSE TABLE ???\n", "CLOSE TABLE orders\n");
  main = "* Finished in part by hand\n* (the tables are closed by name)\n" + main;
  WriteTree(scratch.Path("app/MAIN.pgm"), main);
  WriteTree(scratch.Path("app/DONE.pgm"), "CLEAR\n");
  const char kLeft[] = "prg2zarvo: work left: 3 open items in the outputs; 1 of 2 outputs finished";
  const RunResult status = RunPrg2zarvo({"--status", "app"}, scratch.path());
  EXPECT_EQ(WorkLeftLine(status), kLeft);
  // Converted again from the same sources, the edits are kept and counted so.
  const RunResult again = RunPrg2zarvo({"app"}, scratch.path());
  EXPECT_EQ(WorkLeftLine(again), kLeft);
  EXPECT_EQ(Contents(scratch.Path("app/MAIN.pgm")), main);

  // A source changed: its new conversion merged with the edits, the new
  // PACK warning one more item.
  WriteTree(scratch.Path("app/MAIN.prg"), Replaced(kMain, "? 'b'\n", "? 'b'\nPACK\n"));
  const RunResult merged = RunPrg2zarvo({"app"}, scratch.path());
  EXPECT_NE(merged.err.find("1 merged"), std::string::npos) << merged.err;
  EXPECT_EQ(WorkLeftLine(merged),
            "prg2zarvo: work left: 4 open items in the outputs; 1 of 2 "
            "outputs finished");
  EXPECT_EQ(WorkLeftLine(RunPrg2zarvo({"--status", "app"}, scratch.path())), WorkLeftLine(merged));
}

// The ids of a JSON report's items, with the state of each.
std::map<std::string, std::string> ItemStates(const std::string& report) {
  std::map<std::string, std::string> states;
  const std::regex item("\\{\"id\": \"([0-9a-f]{16})\".*?\"state\": \"(open|done)\"");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), item);
       it != std::sregex_iterator(); ++it) {
    states[(*it)[1]] = (*it)[2];
  }
  return states;
}

// --status lists the open items where they stand in the outputs now, then
// each file's state; the reports name each item by a fingerprint that the
// edits and a new conversion leave as it is; --fail-on counts open items.
TEST(BatchLedger, StatusListsTheOpenItemsWhereTheyStand) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kMain);
  WriteTree(scratch.Path("app/DONE.prg"), "SELECT 3\nCLEAR\n");
  WriteTree(scratch.Path("app/NEW.prg"), "CLEAR\n");
  ASSERT_EQ(RunPrg2zarvo({"--report=first.json", "app"}, scratch.path()).exit_status, 0);
  const std::map<std::string, std::string> first = ItemStates(Contents(scratch.Path("first.json")));
  ASSERT_EQ(first.size(), 6u);

  std::string main = Contents(scratch.Path("app/MAIN.pgm"));
  main = Replaced(main, "SELE 2\n", "SELECT 2\n");
  main = Replaced(main, WarningLine("USE"), "");
  main = Replaced(main, "* CLOSE TABLE ???\n", "* one\n* two\n* three\n* CLOSE TABLE ???\n");
  WriteTree(scratch.Path("app/MAIN.pgm"), main);
  WriteTree(scratch.Path("app/DONE.pgm"), "CLEAR\n");
  const RunResult status =
      RunPrg2zarvo({"--status", "--report=now.json", "--report=now.sarif", "app"}, scratch.path());
  EXPECT_EQ(status.exit_status, 0) << status.err;
  EXPECT_EQ(status.err,
            "app/MAIN.pgm:2:1: warning: " + PlainWarning("SELECT 1") + " [select-alias]\n" +
                "app/MAIN.pgm:6:1: warning: bare USE with no table known: placeholder written "
                "[close-table-alias]\n"
                "app/MAIN.pgm:8:1: warning: " +
                PlainWarning("ZAP") + " [zap-removed]\n" +
                "prg2zarvo: app/DONE.pgm: finished, edited by hand\n"
                "prg2zarvo: app/MAIN.pgm: unfinished, 3 open items, edited by hand\n"
                "prg2zarvo: app/NEW.pgm: finished\n"
                "prg2zarvo: 3 files: 0 converted, 1 unchanged, 2 edited, 0 merged, 0 conflicts, "
                "0 skipped, 0 failed\n"
                "prg2zarvo: work left: 3 open items in the outputs; 2 of 3 outputs finished\n"
                "prg2zarvo: most manual work left: app/MAIN.prg (3)\n"
                "prg2zarvo: work left: 3, down 3 since " +
                Today() + "\n");
  const std::string now_json = Contents(scratch.Path("now.json"));
  ValidateJsonReport(scratch.Path("now.json"));
  ValidateSarif(scratch.Path("now.sarif"));
  // The same items, by the same ids: the three edited are done.
  const std::map<std::string, std::string> now = ItemStates(now_json);
  ASSERT_EQ(now.size(), first.size()) << now_json;
  int done = 0;
  for (const auto& [id, state] : now) {
    EXPECT_EQ(first.count(id), 1u) << id;
    if (state == "done") ++done;
  }
  EXPECT_EQ(done, 3);
  // SARIF: at the output's line, the source line related, the id the
  // fingerprint.
  const std::string sarif = Contents(scratch.Path("now.sarif"));
  EXPECT_NE(sarif.find("\"artifactLocation\": {\"uri\": \"app/MAIN.pgm\""), std::string::npos);
  EXPECT_NE(sarif.find("\"region\": {\"startLine\": 8, \"startColumn\": 1}"), std::string::npos);
  EXPECT_NE(sarif.find("\"relatedLocations\""), std::string::npos);
  for (const auto& [id, state] : now) {
    EXPECT_EQ(sarif.find("\"prg2zarvo/workItem/v1\": \"" + id + "\"") != std::string::npos,
              state == "open")
        << id;
  }

  // Converted again after lines were added to the source above the items
  // (merged with the hand edits): still the same items, by the same ids.
  WriteTree(scratch.Path("app/MAIN.prg"), "* header\nx = 1\n\n" + std::string(kMain));
  const RunResult merged = RunPrg2zarvo({"--report=merged.json", "app"}, scratch.path());
  EXPECT_NE(merged.err.find(" 1 merged"), std::string::npos) << merged.err;
  EXPECT_EQ(ItemStates(Contents(scratch.Path("merged.json"))), now);
  ASSERT_EQ(RunPrg2zarvo({"--status", "--report=again.json", "app"}, scratch.path()).exit_status,
            0);
  EXPECT_EQ(ItemStates(Contents(scratch.Path("again.json"))), now);

  const struct {
    const char* fail_on;
    int exit_status;
  } kGates[] = {{"--fail-on=warning", 1}, {"--fail-on=error", 0}};
  for (const auto& gate : kGates) {
    EXPECT_EQ(RunPrg2zarvo({"-qq", "--status", gate.fail_on, "app"}, scratch.path()).exit_status,
              gate.exit_status)
        << gate.fail_on;
  }
  WriteTree(scratch.Path("app/MAIN.pgm"), "CLEAR\n");
  EXPECT_EQ(
      RunPrg2zarvo({"-qq", "--status", "--fail-on=warning", "app"}, scratch.path()).exit_status, 0);
}

// The review site's index charts the work left run by run from the
// history, also for --status, which writes none.
TEST(BatchLedger, TheSiteChartsTheWorkLeftRunByRun) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kMain);
  ASSERT_EQ(RunPrg2zarvo({"-qq", "app"}, scratch.path()).exit_status, 0);
  WriteTree(scratch.Path("app/MAIN.pgm"),
            Replaced(Contents(scratch.Path("app/MAIN.pgm")), "SELE 2\n", "SELECT 2\n"));
  ASSERT_EQ(RunPrg2zarvo({"-qq", "--html=site", "app"}, scratch.path()).exit_status, 0);
  // Each entry says which outputs it counted.
  const std::string files = " " + HashHex(HashBytes("MAIN.pgm")) + "\n";
  EXPECT_EQ(Contents(scratch.Path("app/.prg2zarvo/history")),
            "prg2zarvo history 1\n" + Today() + " 5 0 1" + files + Today() + " 4 0 1" + files);
  // The file's page lists its items, the one finished by hand done.
  std::string page;
  for (const std::string& name : test_support::ListTree(scratch.Path("site"))) {
    const std::string text = Contents(scratch.Path("site/" + name));
    if (name.find("rules") == std::string::npos &&
        text.find("<h2 id=work-items>") != std::string::npos) {
      page = text;
    }
  }
  EXPECT_NE(
      page.find("<span id=\"items-open\">4</span> open, <span id=\"items-done\">1</span> done"),
      std::string::npos)
      << page;
  EXPECT_NE(
      page.find(
          "<li class=done><a href=#4>output line 5</a> [abbreviated-keyword] &#39;SELE&#39; is "
          "an abbreviation"),
      std::string::npos);
  EXPECT_NE(page.find("<li class=open><a href=#2>output line 2</a> [select-alias] " +
                      PlainWarning("SELECT 1") + " &middot; open, at line 2 now</li>"),
            std::string::npos);
  const std::string index = Contents(scratch.Path("site/index.html"));
  // The day's last run.
  EXPECT_NE(index.find("<h2 id=\"burn-down\">"), std::string::npos);
  EXPECT_NE(index.find(Today() + ": 4 open items, 0 of 1 outputs finished"), std::string::npos);
  ASSERT_EQ(RunPrg2zarvo({"-qq", "--status", "--html=status", "app"}, scratch.path()).exit_status,
            0);
  const std::string status = Contents(scratch.Path("status/index.html"));
  EXPECT_NE(status.find(Today() + ": 4 open items"), std::string::npos);
  EXPECT_EQ(status.find("nothing is left to do by hand"), std::string::npos);
  // Its file pages show the items as they stand.
  std::string status_page;
  for (const std::string& name : test_support::ListTree(scratch.Path("status"))) {
    const std::string text = Contents(scratch.Path("status/" + name));
    if (text.find("<h2 id=work-items>") != std::string::npos) status_page = text;
  }
  EXPECT_NE(status_page.find("<span id=\"items-open\">4</span> open, <span "
                             "id=\"items-done\">1</span> done"),
            std::string::npos);
  EXPECT_NE(status.find("href=\"app__MAIN.prg.html\""), std::string::npos);
}

// A conflicted output's review page shows the conflict regions as the
// output holds them.
TEST(BatchLedger, AConflictsPageShowsItsRegions) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kMain);
  ASSERT_EQ(RunPrg2zarvo({"-qq", "app"}, scratch.path()).exit_status, 0);
  WriteTree(scratch.Path("app/MAIN.pgm"), Replaced(Contents(scratch.Path("app/MAIN.pgm")),
                                                   WarningLine("ZAP"), "* <zapped> by hand\n"));
  WriteTree(scratch.Path("app/MAIN.prg"), Replaced(kMain, "ZAP\n", "PACK\n"));
  const RunResult run = RunPrg2zarvo({"-qq", "--html=site", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  std::string page;
  for (const std::string& name : test_support::ListTree(scratch.Path("site"))) {
    const std::string text = Contents(scratch.Path("site/" + name));
    if (text.find("<h2 id=conflicts>") != std::string::npos) page = text;
  }
  EXPECT_NE(page.find("The output holds 1 conflict between the hand edits and the new "
                      "conversion"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<figcaption>Output line 6 [merge-conflict]</figcaption>\n<pre>"
                      "&lt;&lt;&lt;&lt;&lt;&lt;&lt; edited MAIN.pgm\n"
                      "* &lt;zapped&gt; by hand\n"
                      "=======\n" +
                      WarningLine("PACK") +
                      "&gt;&gt;&gt;&gt;&gt;&gt;&gt; converted from MAIN.prg\n</pre>"),
            std::string::npos)
      << page;
  // The index's filter finds the file by the conflict's rule, as by its
  // diagnostics' rules.
  const std::string index = Contents(scratch.Path("site/index.html"));
  const std::size_t row = index.find("data-p=\"app/MAIN.prg\"");
  ASSERT_NE(row, std::string::npos) << index;
  const std::string rules = index.substr(row, index.find('>', row) - row);
  EXPECT_NE(rules.find(" merge-conflict\""), std::string::npos) << rules;
  EXPECT_NE(rules.find("pack-removed"), std::string::npos) << rules;
}

// --baseline: the gate passes on what the earlier report held open and
// fails on an item new since, and on one done then and written again.
TEST(BatchLedger, BaselineFailsOnlyOnNewAndReopenedItems) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kMain);
  ASSERT_EQ(RunPrg2zarvo({"-q", "app"}, scratch.path()).exit_status, 0);
  // The SELE line finished by hand before the baseline is taken.
  WriteTree(scratch.Path("app/MAIN.pgm"),
            Replaced(Contents(scratch.Path("app/MAIN.pgm")), "SELE 2\n", "SELECT 2\n"));
  ASSERT_EQ(RunPrg2zarvo({"--status", "--report=base.json", "app"}, scratch.path()).exit_status, 0);

  const std::string baseline = "--baseline=base.json";
  RunResult run =
      RunPrg2zarvo({"-qq", "--status", baseline, "--fail-on=warning", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(
      RunPrg2zarvo({"-qq", "--status", "--fail-on=warning", "app"}, scratch.path()).exit_status, 1);
  // One new item: PACK added to the source and converted (merged).
  WriteTree(scratch.Path("app/MAIN.prg"), Replaced(kMain, "? 'b'\n", "? 'b'\nPACK\n"));
  run = RunPrg2zarvo({"-qq", baseline, "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "prg2zarvo: app/MAIN.pgm:9: new warning [pack-removed]\n"
            "prg2zarvo: 1 open item is new or reopened since the baseline base.json "
            "(--baseline)\n");
  run = RunPrg2zarvo({"-qq", "--status", baseline, "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  // Only at --fail-on's severity or worse.
  EXPECT_EQ(RunPrg2zarvo({"-qq", "--status", baseline, "--fail-on=error", "app"}, scratch.path())
                .exit_status,
            0);
  // The new item finished, the SELE line written again by a forced
  // conversion: reopened.
  ASSERT_EQ(RunPrg2zarvo({"-qq", "--force", "app"}, scratch.path()).exit_status, 0);
  run = RunPrg2zarvo({"-qq", "--status", baseline, "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("prg2zarvo: app/MAIN.pgm:5: reopened warning [abbreviated-keyword]\n"),
            std::string::npos)
      << run.err;
  // A baseline that is no report stops the run before it starts.
  WriteTree(scratch.Path("not.json"), "{\"tool\": 1}\n");
  run = RunPrg2zarvo({"--status", "--baseline=not.json", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "prg2zarvo: not.json: not a JSON report of prg2zarvo (--baseline takes the one "
            "--report=FILE.json wrote)\n");
}

// A conversion's diagnostics stay at their source lines, and they and the
// reports say where each lands in the output as the run leaves it: after
// lines added above by hand and a line done, in an output merged with the
// new conversion.
TEST(BatchLedger, ReportsSayWhereEachDiagnosticLandsInTheOutput) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), "CLEAR\nSELECT 1\nUSE\nSELE 2\nZAP\n? 'a'\nRETURN\n");
  ASSERT_EQ(RunPrg2zarvo({"-qq", "app"}, scratch.path()).exit_status, 0);
  WriteTree(scratch.Path("app/MAIN.pgm"),
            "* mine\n* mine too\n" +
                Replaced(Contents(scratch.Path("app/MAIN.pgm")), WarningLine("ZAP"), ""));
  WriteTree(scratch.Path("app/MAIN.prg"),
            "CLEAR\nSELECT 1\nUSE\nSELE 2\nZAP\n? 'a'\n? 'b'\nRETURN\n");
  const RunResult dry = RunPrg2zarvo({"-v", "--dry-run", "app"}, scratch.path());
  const RunResult run =
      RunPrg2zarvo({"-v", "--report=r.json", "--report=r.sarif", "app"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_EQ(Contents(scratch.Path("app/MAIN.pgm")),
            "* mine\n* mine too\nCLEAR\n" + WarningLine("SELECT 1") + WarningLine("USE") +
                "* CLOSE TABLE ???\nSELE 2\n"
                "? 'a'\n? 'b'\nRETURN\n");
  EXPECT_NE(run.err.find("app/MAIN.prg:4:1: warning: 'SELE' is an abbreviation"),
            std::string::npos);
  const std::string report = Contents(scratch.Path("r.json"));
  const std::string json = report.substr(report.find("\"diagnostics\": ["));
  const struct {
    const char* rule;
    const char* output_line;
  } kLands[] = {
      {"lf-line-ends", "null"},  // a note has no item
      {"select-alias", "4"},
      {"close-table-alias", "5"},  // its warning line, ahead of the placeholder
      {"abbreviated-keyword", "7"},
      {"zap-removed", "null"},  // done by hand
  };
  for (const auto& lands : kLands) {
    SCOPED_TRACE(lands.rule);
    const std::size_t at = json.find(std::string("\"rule\": \"") + lands.rule + "\"");
    ASSERT_NE(at, std::string::npos) << json;
    const std::string object = json.substr(at, json.find('}', at) - at);
    EXPECT_NE(object.find(std::string("\"output_line\": ") + lands.output_line), std::string::npos)
        << object;
    // On standard error, after the rule id; a dry run writes no output to
    // give a place in.
    const std::string tag = std::string(" [") + lands.rule + "]";
    const std::string place = lands.output_line == std::string("null")
                                  ? ""
                                  : std::string(" (app/MAIN.pgm:") + lands.output_line + ")";
    EXPECT_NE(run.err.find(tag + place + "\n"), std::string::npos) << run.err;
    EXPECT_NE(dry.err.find(tag + "\n"), std::string::npos) << dry.err;
  }
  // In SARIF the output line is a related location of the result at the
  // source line.
  const std::string sarif = Contents(scratch.Path("r.sarif"));
  const std::size_t at = sarif.find("\"ruleId\": \"abbreviated-keyword\"");
  ASSERT_NE(at, std::string::npos);
  const std::string result = sarif.substr(at, sarif.find('\n', at) - at);
  EXPECT_NE(result.find("\"startLine\": 4, \"startColumn\": 1"), std::string::npos) << result;
  EXPECT_NE(result.find("\"relatedLocations\": [{\"id\": 1, \"message\": {\"text\": \"output "
                        "line\"}, \"physicalLocation\": {\"artifactLocation\": {\"uri\": "
                        "\"app/MAIN.pgm\""),
            std::string::npos)
      << result;
  EXPECT_NE(result.find("\"region\": {\"startLine\": 7}"), std::string::npos) << result;
  ValidateJsonReport(scratch.Path("r.json"));
  ValidateSarif(scratch.Path("r.sarif"));
}

// --status over part of a folder says what moved since the last run over
// those same outputs, not against the whole folder's count; with no such
// run it says nothing moved, rather than compare counts of other files.
TEST(BatchLedger, StatusComparesWithTheLastRunOverTheSameOutputs) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kMain);
  WriteTree(scratch.Path("app/MORE.prg"), "ZAP\nPACK\n");
  ASSERT_EQ(RunPrg2zarvo({"-qq", "app"}, scratch.path()).exit_status, 0);
  const std::string day = Today();
  auto moved = [&](const std::vector<std::string>& paths) {
    std::vector<std::string> args = {"--status"};
    args.insert(args.end(), paths.begin(), paths.end());
    const RunResult run = RunPrg2zarvo(args, scratch.path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The line of what moved, not the summary's count.
    std::string found = "(none)";
    for (std::size_t at = run.err.find("prg2zarvo: work left: "); at != std::string::npos;
         at = run.err.find("prg2zarvo: work left: ", at + 1)) {
      const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
      if (line.find(" open item") == std::string::npos) found = line;
    }
    return found;
  };
  EXPECT_EQ(moved({"app"}), "prg2zarvo: work left: 7, no change since " + day);
  // Only MORE.prg's outputs were counted by no run before.
  EXPECT_EQ(moved({"app/MORE.prg"}), "(none)");
  // A conversion run over MORE.prg alone: from then on its part compares
  // with it, the whole folder with the whole.
  WriteTree(scratch.Path("app/MORE.prg"), "ZAP\n");
  ASSERT_EQ(RunPrg2zarvo({"-qq", "app/MORE.prg"}, scratch.path()).exit_status, 0);
  EXPECT_EQ(moved({"app/MORE.prg"}), "prg2zarvo: work left: 1, no change since " + day);
  EXPECT_EQ(moved({"app"}), "prg2zarvo: work left: 6, down 1 since " + day);
}

// The dates of the burn-down's bars on a site's index, in order.
std::vector<std::string> ChartedDays(const std::string& index) {
  std::vector<std::string> days;
  const std::regex bar("<title>([0-9]{4}-[0-9]{2}-[0-9]{2}): ");
  for (auto it = std::sregex_iterator(index.begin(), index.end(), bar);
       it != std::sregex_iterator(); ++it) {
    days.push_back((*it)[1]);
  }
  return days;
}

// A conversion run says what moved since the last run over the same outputs,
// as --status does; the burn-down charts only the runs over the outputs the
// run counts, so that a run over part of the folder never shows as a dip.
TEST(BatchLedger, RunsOverOtherOutputsAreNotComparedOrCharted) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kMain);
  WriteTree(scratch.Path("app/MORE.prg"), "ZAP\nPACK\n");
  const std::string day = Today();
  RunResult run = RunPrg2zarvo({"-q", "app"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err.find(", no change since"), std::string::npos) << run.err;  // the first
  // Earlier runs: the whole folder, then MORE.prg alone with its 2 items.
  const std::string whole = HashHex(HashBytes("MAIN.pgm") + HashBytes("MORE.pgm"));
  const std::string more = HashHex(HashBytes("MORE.pgm"));
  WriteTree(scratch.Path("app/.prg2zarvo/history"),
            "prg2zarvo history 1\n"
            "2027-01-01 9 0 2 " +
                whole +
                "\n"
                "2027-01-02 2 0 1 " +
                more + "\n");
  // MAIN's ZAP finished by hand.
  WriteTree(scratch.Path("app/MAIN.pgm"), Replaced(Contents(scratch.Path("app/MAIN.pgm")),
                                                   "*!!! Zarvo Does Not Use ZAP statment\n", ""));
  run = RunPrg2zarvo({"-q", "--html=site", "app"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err.substr(run.err.rfind("prg2zarvo: work left: ")),
            "prg2zarvo: work left: 6, down 3 since 2027-01-01\n");
  const std::string index = Contents(scratch.Path("site/index.html"));
  EXPECT_EQ(ChartedDays(index), (std::vector<std::string>{"2027-01-01", day})) << index;
  EXPECT_NE(index.find(day + ": 6 open items, 0 of 2 outputs finished"), std::string::npos);

  // Over MORE.prg alone: compared with and charted from its own runs.
  run = RunPrg2zarvo({"--status", "--html=more", "app/MORE.prg"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err.substr(run.err.rfind("prg2zarvo: work left: ")),
            "prg2zarvo: work left: 2, no change since 2027-01-02\n");
  EXPECT_EQ(ChartedDays(Contents(scratch.Path("more/index.html"))),
            std::vector<std::string>{"2027-01-02"});
  // A dry run writes no history and says nothing moved.
  run = RunPrg2zarvo({"-q", "--dry-run", "app"}, scratch.path());
  EXPECT_EQ(run.err.find(" since "), std::string::npos) << run.err;
  // Converted again over the whole: today's last run is the one compared.
  run = RunPrg2zarvo({"-q", "app"}, scratch.path());
  EXPECT_EQ(run.err.substr(run.err.rfind("prg2zarvo: work left: ")),
            "prg2zarvo: work left: 6, no change since " + day + "\n");
}

}  // namespace
}  // namespace prg2zarvo
