// Converting again over outputs people finished by hand, through the real
// binary: an edit is kept, merged with the new conversion or shown beside it
// in conflict markers, never lost; the work left is counted in the outputs
// as they stand; --status reports it without converting; --fail-on and
// --max-work-left gate a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "batch/report/work_history.h"
#include "rules/rule.h"
#include "support/plain_conversion.h"
#include "support/report_validation.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::ListTree;
using test_support::PathExists;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// Every line of `text` ended by `line_end` in place of "\n".
std::string WithLineEnds(const std::string& text, const std::string& line_end) {
  // Text without a "\n" comes back unchanged. The input must hold bare line feeds: "a\r\n" given
  // DOS ends would become "a\r\r\n". So the tests below edit "\n" text first and change the line
  // ends last.
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += line_end;
    } else {
      out += c;
    }
  }
  return out;
}

// Replaces the first occurrence of `from`. If there is none, the EXPECT fails with the pattern and
// the text comes back as it was, so a scenario that no longer fits the conversion shows up here
// instead of testing no edit at all.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The status and work left the JSON report gives for the source PATH.
struct Reported {
  std::string status;
  std::string work_left;
};
Reported ReportedFor(const std::string& report, const std::string& path) {
  // The "[^\n]*" keeps the match on one line, so status and work left belong to the same entry of
  // the report. The last group takes letters as well as digits, so a word in place of a number is
  // captured too.
  const std::regex file("\"path\": \"" + path +
                        "\", \"output\": \"[^\"]*\", \"status\": \"([a-z]+)\"[^\\n]*"
                        "\"work_left\": ([0-9a-z]+)");
  std::smatch match;
  // A path the report lacks gives a status that equals none of the expected ones, so the caller's
  // comparison fails with a readable value.
  if (!std::regex_search(report, match, file)) return {"(not reported)", ""};
  return {match[1], match[2]};
}

constexpr char kSource[] =
    "? \"a\"\n? \"b\"\nPACK\n? \"c\"\n? \"d\"\nUSE\n? \"e\"\n? \"f\"\n? \"g\"\n? \"h\"\n"
    "SELECT 2\n";
// The warning lines of its statements, as the plain conversion writes them.
std::string PackWarning() { return "*!!! " + test_support::PlainWarning("PACK") + "\n"; }
std::string UseWarning() { return "*!!! " + test_support::PlainWarning("USE") + "\n"; }
// What prg2zarvo writes for it: four lines of work left.
const std::string& Conversion() {
  static const std::string conversion = "? \"a\"\n? \"b\"\n" + PackWarning() +
                                        "? \"c\"\n? \"d\"\n" + UseWarning() +
                                        "* CLOSE TABLE ???\n? \"e\"\n? \"f\"\n? \"g\"\n"
                                        "? \"h\"\n*!!! " +
                                        test_support::PlainWarning("SELECT 2") + "\n";
  return conversion;
}

using Edit = std::function<std::string(const std::string&)>;

// One way an output and its source can change between two runs. The functions work on "\n" text;
// the test gives their results the line ends it is run with.
struct Scenario {
  const char* name;
  Edit edit_output;  // what a person does to the output after the first run
  Edit edit_source;  // what changes in the source before the second
  const char* status;
  // Kept as text because it is compared with what the regular expression captured from the report.
  std::string work_left_after;
  // The output after the second run, from the edited output and the new
  // conversion.
  std::function<std::string(const std::string& edited, const std::string& converted)> expected;
  bool kept;  // a copy of the edited output is kept beside it
};

// The identity edit, for scenarios where one of the two sides does not change.
std::string Same(const std::string& text) { return text; }

const Edit kDeletePackWarning = [](const std::string& text) {
  return Replaced(text, PackWarning(), "");
};
const Edit kFillPlaceholder = [](const std::string& text) {
  return Replaced(text, UseWarning() + "* CLOSE TABLE ???\n", "CLOSE TABLE cust\n");
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"an edit far from the change: merged", kDeletePackWarning,
       [](const std::string& s) { return Replaced(s, "? \"h\"", "? \"H\""); }, "merged", "3",
       [](const std::string& edited, const std::string&) {
         return Replaced(edited, "? \"h\"", "? \"H\"");
       },
       true},
      {"a placeholder filled next to the change: conflict", kFillPlaceholder,
       [](const std::string& s) { return Replaced(s, "? \"e\"", "? \"E\""); }, "conflict", "4",
       [](const std::string& edited, const std::string&) {
         return Replaced(edited, "CLOSE TABLE cust\n? \"e\"\n",
                         "<<<<<<< edited NEXT.pgm\nCLOSE TABLE cust\n? \"e\"\n=======\n" +
                             UseWarning() +
                             "* CLOSE TABLE ???\n"
                             "? \"E\"\n>>>>>>> converted from NEXT.prg\n");
       },
       true},
      {"an edit of the changed line: conflict",
       [](const std::string& s) { return Replaced(s, "? \"c\"\n", "? \"c\" && checked\n"); },
       [](const std::string& s) { return Replaced(s, "? \"c\"", "? \"C\""); }, "conflict", "4",
       [](const std::string& edited, const std::string&) {
         return Replaced(edited, "? \"c\" && checked\n",
                         "<<<<<<< edited SAME.pgm\n? \"c\" && checked\n=======\n? \"C\"\n"
                         ">>>>>>> converted from SAME.prg\n");
       },
       true},
      {"edited, the source unchanged: kept", kFillPlaceholder, Same, "edited", "2",
       [](const std::string& edited, const std::string&) { return edited; }, false},
      {"not edited, the source changed: converted", Same,
       [](const std::string& s) { return Replaced(s, "? \"a\"", "? \"A\""); }, "converted", "4",
       [](const std::string&, const std::string& converted) { return converted; }, false},
  };
  return scenarios;
}
// The file each scenario is played in, in the same order.
const char* const kNames[] = {"FAR", "NEXT", "SAME", "KEPT", "PLAIN"};

class Merging : public ::testing::TestWithParam<const char*> {};

TEST_P(Merging, EveryEditIsKeptMergedOrShownBesideTheNewConversion) {
  const std::string line_end = GetParam();
  auto ends = [&](const std::string& text) { return WithLineEnds(text, line_end); };
  ScratchDirectory scratch;
  const std::vector<Scenario>& scenarios = Scenarios();
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    WriteTree(scratch.Path(std::string("app/") + kNames[i] + ".prg"), ends(kSource));
  }
  RunResult run = RunPrg2zarvo({"-q", "app"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;

  // People finish some outputs; the sources change.
  std::vector<std::string> edited;
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    const std::string base = std::string("app/") + kNames[i];
    ASSERT_EQ(Contents(scratch.Path(base + ".pgm")), ends(Conversion()));
    edited.push_back(ends(scenarios[i].edit_output(Conversion())));
    WriteTree(scratch.Path(base + ".pgm"), edited.back());
    WriteTree(scratch.Path(base + ".prg"), ends(scenarios[i].edit_source(kSource)));
  }
  // Before converting again: the work left as the outputs stand.
  run = RunPrg2zarvo({"--status", "--report", "before.json", "app"}, scratch.path());
  test_support::ValidateJsonReport(scratch.Path("before.json"));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("prg2zarvo: work left: 15 open items in the outputs; "
                         "0 of 5 outputs finished\n"),
            std::string::npos)
      << run.err;
  const std::string before = Contents(scratch.Path("before.json"));
  EXPECT_EQ(ReportedFor(before, "app/FAR.prg").work_left, "3");
  EXPECT_EQ(ReportedFor(before, "app/NEXT.prg").work_left, "2");
  EXPECT_EQ(ReportedFor(before, "app/PLAIN.prg").status, "unchanged");
  EXPECT_EQ(ReportedFor(before, "app/KEPT.prg").status, "edited");

  run = RunPrg2zarvo(
      {"-q", "--report", "after.json", "--report", "after.sarif", "--html", "site", "app"},
      scratch.path());
  EXPECT_EQ(run.exit_status, 1);  // two conflicts
  EXPECT_NE(run.err.find("app/NEXT.pgm:6:1: error: a hand edit and the new conversion change the "
                         "same lines; the edited text is kept as app/NEXT.pgm.~1~ "
                         "[merge-conflict]\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("1 converted, 0 unchanged, 1 edited, 1 merged, 2 conflicts, 0 skipped, "
                         "0 failed\n"),
            std::string::npos)
      << run.err;
  const std::string after = Contents(scratch.Path("after.json"));
  test_support::ValidateJsonReport(scratch.Path("after.json"));
  test_support::ValidateSarif(scratch.Path("after.sarif"));
  const std::string sarif = Contents(scratch.Path("after.sarif"));
  EXPECT_NE(sarif.find("{\"ruleId\": \"merge-conflict\", \"ruleIndex\": " +
                       std::to_string(RuleIndex(Rule::kMergeConflict)) + ", \"level\": \"error\""),
            std::string::npos);
  EXPECT_NE(sarif.find("\"properties\": {\"workLeft\": 17, \"outputsCounted\": 5, "
                       "\"outputsFinished\": 0, \"merged\": 1, \"conflicts\": 2}"),
            std::string::npos);
  // The review site's summary counts the same statuses and work left.
  const std::string index = Contents(scratch.Path("site/index.html"));
  for (const char* count :
       {"id=\"count-edited\">1<", "id=\"count-merged\">1<", "id=\"count-conflicts\">2<",
        "id=\"count-work-left\">17<", "id=\"count-finished\">0<"}) {
    EXPECT_NE(index.find(count), std::string::npos) << count;
  }
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    const Scenario& scenario = scenarios[i];
    SCOPED_TRACE(scenario.name);
    const std::string base = std::string("app/") + kNames[i];
    const Reported reported = ReportedFor(after, base + ".prg");
    EXPECT_EQ(reported.status, scenario.status);
    EXPECT_EQ(reported.work_left, scenario.work_left_after);
    const std::string converted =
        Contents(scratch.Path(std::string("app/.prg2zarvo/bases/") + kNames[i] + ".pgm"));
    EXPECT_EQ(Contents(scratch.Path(base + ".pgm")),
              ends(scenario.expected(scenario.edit_output(Conversion()),
                                     scenario.edit_source(Conversion()))));
    EXPECT_EQ(converted, ends(scenario.edit_source(Conversion())));
    EXPECT_EQ(PathExists(scratch.Path(base + ".pgm.~1~")), scenario.kept);
    if (scenario.kept) {
      EXPECT_EQ(Contents(scratch.Path(base + ".pgm.~1~")), edited[i]);
    }
  }

  // A run over the conflicts changes nothing and fails again, until the
  // conflicts are resolved by hand.
  run = RunPrg2zarvo({"-q", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("0 converted, 1 unchanged, 2 edited, 0 merged, 2 conflicts"),
            std::string::npos)
      << run.err;
  WriteTree(scratch.Path("app/NEXT.pgm"), ends(kFillPlaceholder(Conversion())));
  WriteTree(scratch.Path("app/SAME.pgm"), ends(Replaced(Conversion(), "? \"c\"", "? \"C\"")));
  const std::vector<std::string> tree = ListTree(scratch.Path("app"));

  const struct {
    std::vector<std::string> args;
    int exit_status;
  } kGates[] = {
      {{"-qq", "app"}, 0},
      {{"-qq", "--fail-on=error", "app"}, 0},
      {{"-qq", "--fail-on=warning", "app"}, 1},
      {{"-qq", "--fail-on=note", "app"}, 1},
      {{"-qq", "--max-work-left=15", "app"}, 0},
      {{"-qq", "--max-work-left=14", "app"}, 1},
      {{"-qq", "--status", "--max-work-left=15", "app"}, 0},
      {{"-qq", "--status", "--max-work-left=0", "app"}, 1},
      // --status reports the open items, warnings all.
      {{"-qq", "--status", "--fail-on=warning", "app"}, 1},
      {{"-qq", "--status", "--fail-on=error", "app"}, 0},
  };
  for (const auto& gate : kGates) {
    SCOPED_TRACE(gate.args[1]);
    run = RunPrg2zarvo(gate.args, scratch.path());
    EXPECT_EQ(run.exit_status, gate.exit_status) << run.err;
    EXPECT_EQ(ListTree(scratch.Path("app")), tree);
  }
  run = RunPrg2zarvo({"--max-work-left=14", "app"}, scratch.path());
  EXPECT_NE(run.err.find("prg2zarvo: work left: 15 open items in the outputs; "
                         "0 of 5 outputs finished\n"
                         "prg2zarvo: most manual work left: app/PLAIN.prg (4), app/SAME.prg (4), "
                         "app/FAR.prg (3), app/KEPT.prg (2), app/NEXT.prg (2)\n"
                         "prg2zarvo: work left: 15, no change since " +
                         Today() +
                         "\n"
                         "prg2zarvo: 15 open items are left in the outputs, "
                         "more than --max-work-left=14\n"),
            std::string::npos)
      << run.err;
}

// A tree converted before the state folder held the manifest keeps its
// protection: the manifest is read, and moved into the folder.
TEST(MergingState, AnOlderManifestIsReadAndMovedIntoTheStateFolder) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("X.prg"), "ZAP\r\n");
  ASSERT_EQ(RunPrg2zarvo({"-qq", "X.prg"}, scratch.path()).exit_status, 0);
  // As an older run left it: a manifest beside the outputs, no bases.
  ASSERT_EQ(std::rename(scratch.Path(".prg2zarvo/manifest").c_str(),
                        scratch.Path(".prg2zarvo-manifest").c_str()),
            0);
  ASSERT_EQ(std::remove(scratch.Path(".prg2zarvo/bases/X.pgm").c_str()), 0);
  WriteTree(scratch.Path("X.pgm"), "* done\r\n");

  RunResult run = RunPrg2zarvo({"-qq", "X.prg"}, scratch.path());
  // The source still gives the same conversion, so the edit is simply kept. Had the old manifest
  // not been read, X.pgm would count as a file prg2zarvo did not write, and the run would fail.
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("X.pgm")), "* done\r\n");
  EXPECT_FALSE(PathExists(scratch.Path(".prg2zarvo-manifest")));
  EXPECT_TRUE(PathExists(scratch.Path(".prg2zarvo/manifest")));

  // Without a base, a changed source cannot be merged: the edit stays.
  WriteTree(scratch.Path("X.prg"), "PACK\r\n");
  run = RunPrg2zarvo({"-qq", "X.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  // The whole error text is compared: with -qq the warning for PACK is left out and the refusal
  // alone is printed.
  EXPECT_EQ(run.err,
            "prg2zarvo: X.pgm: not overwritten: it was changed since prg2zarvo wrote it, and no "
            "base is kept to merge the new conversion with (--force overwrites it)\n");
  EXPECT_EQ(Contents(scratch.Path("X.pgm")), "* done\r\n");
}

// --no-merge refuses what a merge would write; --force writes the
// conversion, each time keeping what it replaces under a new number; the
// base of an output a person removed is dropped.
TEST(MergingState, NoMergeRefusesForceKeepsEveryEdit) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("X.prg"), "ZAP\r\nx\r\n");
  ASSERT_EQ(RunPrg2zarvo({"-qq", "X.prg"}, scratch.path()).exit_status, 0);
  WriteTree(scratch.Path("X.pgm"), "* first edit\r\nx\r\n");
  WriteTree(scratch.Path("X.prg"), "ZAP\r\ny\r\n");
  RunResult run = RunPrg2zarvo({"-qq", "--no-merge", "X.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "prg2zarvo: X.pgm: not overwritten: it was changed since prg2zarvo wrote it (--force "
            "overwrites it)\n");
  EXPECT_EQ(Contents(scratch.Path("X.pgm")), "* first edit\r\nx\r\n");

  for (const char* edit : {"* first edit\r\nx\r\n", "* second edit\r\n"}) {
    WriteTree(scratch.Path("X.pgm"), edit);
    run = RunPrg2zarvo({"-q", "--force", "X.prg"}, scratch.path());
    EXPECT_EQ(run.exit_status, 0);
  }
  EXPECT_NE(run.err.find("prg2zarvo: X.pgm: replaced; the text it held is kept as X.pgm.~2~\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Contents(scratch.Path("X.pgm")),
            "*!!! " + test_support::PlainWarning("ZAP") + "\r\ny\r\n");
  EXPECT_EQ(Contents(scratch.Path("X.pgm.~1~")), "* first edit\r\nx\r\n");
  EXPECT_EQ(Contents(scratch.Path("X.pgm.~2~")), "* second edit\r\n");

  WriteTree(scratch.Path("Y.prg"), "y\r\n");
  ASSERT_EQ(std::remove(scratch.Path("X.pgm").c_str()), 0);
  ASSERT_EQ(RunPrg2zarvo({"-qq", "Y.prg"}, scratch.path()).exit_status, 0);
  EXPECT_FALSE(PathExists(scratch.Path(".prg2zarvo/bases/X.pgm")));
  EXPECT_TRUE(PathExists(scratch.Path(".prg2zarvo/bases/Y.pgm")));
}

// The test names need a generator, since GoogleTest allows just letters, digits and underscores in
// them and the parameters are line ends.
INSTANTIATE_TEST_SUITE_P(LineEnds, Merging, ::testing::Values("\n", "\r\n"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // The parameter is made a std::string so that its characters are
                           // compared; == on two char pointers would compare addresses.
                           return std::string(info.param) == "\n" ? "Lf" : "CrLf";
                         });

}  // namespace
}  // namespace prg2zarvo
