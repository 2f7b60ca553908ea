#include "batch/configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/glob.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::PathExists;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WithoutSummary;
using test_support::WriteTree;

TEST(Configuration, ErrorsNameFileLineAndColumn) {
  const struct {
    std::string text;
    std::string error;
  } kCases[] = {
      {"selct = [\"zap-removed\"]", "p.toml:1:1: unknown key 'selct' (did you mean 'select'?)"},
      {"[per-path.\"*.prg\"]\njobs = 2",
       "p.toml:2:8: 'jobs' is set for the whole run, not per path"},
      {"[per-path.\"*.prg\"]\nper-path = 1", "p.toml:2:1: unknown key 'per-path'"},
      {"jobs = \"four\"", "p.toml:1:8: 'jobs' must be a number from 1 to 1024"},
      {"jobs = 1025", "p.toml:1:8: 'jobs' must be a number from 1 to 1024"},
      {"select = [\"zap-removed\", \"zap-remove\"]",
       "p.toml:1:26: unknown rule id 'zap-remove' (did you mean 'zap-removed'?)"},
      {"ignore = \"pack-removed, picture-\"", "p.toml:1:10: unknown rule id 'picture-'"},
      {"ignore = 3", "p.toml:1:10: rule ids are a string or an array of strings"},
      {"select = [1]", "p.toml:1:11: rule ids are strings"},
      {"min-severity = \"warn\"",
       "p.toml:1:16: 'min-severity' must be \"note\", \"warning\" or \"error\""},
      {"\n  expand-abbreviations = \"yes\"",
       "p.toml:2:26: 'expand-abbreviations' must be true or false"},
      {"dos-line-ends = 1", "p.toml:1:17: 'dos-line-ends' must be true or false"},
      {"encoding = \"\"", "p.toml:1:12: 'encoding' must be the name of a code page"},
      {"output-dir = \"\"", "p.toml:1:14: 'output-dir' must be a directory name"},
      {"fail-on = \"warnings\"",
       "p.toml:1:11: 'fail-on' must be \"note\", \"warning\" or \"error\""},
      {"max-work-left = -1", "p.toml:1:17: 'max-work-left' must be a number from 0 up"},
      {"[per-path.\"*.prg\"]\nmax-work-left = 2",
       "p.toml:2:17: 'max-work-left' is set for the whole run, not per path"},
      {"per-path = 3",
       "p.toml:1:12: 'per-path' holds tables, one for each glob: [per-path.\"GLOB\"]"},
      {"[per-path]\nx = 1", "p.toml:2:1: per-path.'x' must be a table of settings"},
      // What the TOML library says of text that is not TOML.
      {"select = [", "p.toml:1:11: Error while parsing array: encountered end-of-file"},
      {"jobs = 2\njobs = 3",
       "p.toml:2:8: Error while parsing key-value pair: cannot redefine existing integer 'jobs'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ConfigurationFile file;
    EXPECT_EQ(ParseConfiguration("p.toml", c.text, &file), c.error);
  }
}

TEST(Configuration, ReadsEveryKeyAndThePerPathTablesInOrder) {
  ConfigurationFile file;
  ASSERT_EQ(ParseConfiguration("app/prg2zarvo.toml",
                               "select = \"picture-*, zap-removed\"\n"
                               "ignore = [\"picture-unsplit\"]\n"
                               "min-severity = \"warning\"\n"
                               "expand-abbreviations = true\n"
                               "dos-line-ends = false\n"
                               "encoding = \"cp850\"\n"
                               "output-dir = \"../out\"\n"
                               "jobs = 3\n"
                               "fail-on = \"warning\"\n"
                               "max-work-left = 0\n"
                               "[per-path.\"z/*.prg\"]\n"
                               "encoding = \"cp866\"\n"
                               "[per-path.\"a/*.prg\"]\n"
                               "ignore = \"*\"\n",
                               &file),
            "");
  EXPECT_EQ(RuleIds(*file.settings.select.value),
            "picture-function,picture-logical,picture-yes-no,picture-unsplit,zap-removed");
  EXPECT_EQ(file.settings.select.origin, "app/prg2zarvo.toml:1:10");
  EXPECT_EQ(RuleIds(*file.settings.ignore.value), "picture-unsplit");
  EXPECT_EQ(file.settings.min_severity.value, MinimumSeverity::kWarning);
  EXPECT_EQ(file.settings.expand_abbreviations.value, true);
  EXPECT_EQ(file.settings.dos_line_ends.value, false);
  EXPECT_EQ(file.settings.encoding.value, "cp850");
  EXPECT_EQ(file.output_dir.value, "app/../out");  // from the file's directory
  EXPECT_EQ(file.jobs.value, 3);
  EXPECT_EQ(file.fail_on.value, MinimumSeverity::kWarning);
  EXPECT_EQ(file.max_work_left.value, 0);
  ASSERT_EQ(file.per_path.size(), 2u);
  EXPECT_EQ(file.per_path[0].glob, "z/*.prg");
  EXPECT_EQ(file.per_path[0].origin, "app/prg2zarvo.toml:11:11");
  EXPECT_EQ(file.per_path[0].settings.encoding.value, "cp866");
  EXPECT_EQ(file.per_path[1].glob, "a/*.prg");
  EXPECT_EQ(file.per_path[1].settings.ignore.value, AllRules());
}

TEST(Glob, MatchesPathsBelowTheConfigurationFile) {
  const struct {
    const char* glob;
    const char* path;
    bool matches;
  } kCases[] = {
      {"*.prg", "MAIN.PRG", true},          // letters in either case
      {"*.prg", "legacy/sub/x.prg", true},  // no "/": the name in any directory
      {"legacy/*.prg", "legacy/x.prg", true},
      {"legacy/*.prg", "legacy/sub/x.prg", false},
      {"legacy/**", "legacy/sub/x.prg", true},
      {"legacy/**/*.prg", "legacy/x.prg", true},
      {"**/r?.prg", "a/b/R1.prg", true},
      {"**/r?.prg", "a/b/R12.prg", false},
      {"[a-c]*.prg", "b.prg", true},
      {"[!a-c]*.prg", "b.prg", false},
      {"[!a-c]*.prg", "d.prg", true},
      {"legacy/*", "other/legacy/x.prg", false},
      {"[x", "[x", true},
      {"a/?", "a//", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.glob) + " ~ " + c.path);
    EXPECT_EQ(GlobMatches(c.glob, c.path), c.matches);
  }
}

// The settings of a file come from the nearest prg2zarvo.toml at or above
// its operand's directory (no higher than a directory holding .git), later
// per-path tables over earlier ones, the command line over them all.
TEST(Configuration, DiscoveryAndPrecedenceThroughTheBinary) {
  ScratchDirectory scratch;
  // Above the project's .git: never read.
  WriteTree(scratch.Path("prg2zarvo.toml"), "bogus = 1\n");
  WriteTree(scratch.Path("proj/.git/HEAD"), "");
  WriteTree(scratch.Path("proj/prg2zarvo.toml"),
            "ignore = [\"zap-removed\"]\n"
            "[per-path.\"app/legacy/**\"]\n"
            "min-severity = \"warning\"\n"
            "ignore = \"pack-removed\"\n"
            "[per-path.\"**/L*.prg\"]\n"
            "expand-abbreviations = true\n");
  const std::string program = "ZAP\r\nPACK\r\nSET DELETED ON\r\nSELE 2\r\n";
  WriteTree(scratch.Path("proj/app/A.prg"), program);
  WriteTree(scratch.Path("proj/app/legacy/L.prg"), program);
  WriteTree(scratch.Path("proj/app/legacy/M.prg"), program);
  // A file of its own below the operand's directory is not the operand's.
  WriteTree(scratch.Path("proj/app/legacy/prg2zarvo.toml"), "bogus = 1\n");

  const std::string a =
      "A.prg:2:1: warning: Zarvo Does Not Have Any Need For PACK statment [pack-removed]\n"
      "A.prg:3:1: note: SET DELETED line removed [set-deleted-removed]\n"
      "A.prg:4:1: warning: 'SELE' is an abbreviation of SELECT, which is not translated; write "
      "it in full or convert with --expand-abbreviations [abbreviated-keyword]\n";
  const std::string legacy =
      "legacy/L.prg:4:1: warning: SELECT 2 -  Needs Alias [select-alias]\n"
      "legacy/M.prg:4:1: warning: 'SELE' is an abbreviation of SELECT, which is not translated; "
      "write it in full or convert with --expand-abbreviations [abbreviated-keyword]\n";
  RunResult run = RunPrg2zarvo({"-n", "."}, scratch.Path("proj/app"));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // A table's ignore adds to the top level's.
  EXPECT_EQ(WithoutSummary(run.err), a + legacy);

  // The command line comes last: its ignore adds to the file's, its
  // min-severity wins. With --no-config nothing is read.
  run = RunPrg2zarvo({"-n", "--ignore", "select-alias,abbreviated-keyword", "--min-severity=note",
                      "--config", "../prg2zarvo.toml", "legacy/M.prg"},
                     scratch.Path("proj/app"));
  EXPECT_EQ(WithoutSummary(run.err),
            "legacy/M.prg:3:1: note: SET DELETED line removed [set-deleted-removed]\n");
  run = RunPrg2zarvo({"-n", "-qq", "--no-config", "A.prg"}, scratch.Path("proj/app"));
  EXPECT_EQ(run.exit_status, 0) << run.err;

  // --config names the file of every operand; its globs are from its own
  // directory.
  WriteTree(scratch.Path("other.toml"), "select = [\"pack-removed\"]\n");
  run = RunPrg2zarvo({"-n", "--config", "../../other.toml", "A.prg"}, scratch.Path("proj/app"));
  EXPECT_EQ(WithoutSummary(run.err), a.substr(0, a.find('\n') + 1));
  run = RunPrg2zarvo({"-n", "--config", "missing.toml", "A.prg"}, scratch.Path("proj/app"));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, "prg2zarvo: missing.toml: No such file or directory\n");

  // A broken file stops the run before anything is written.
  WriteTree(scratch.Path("proj/prg2zarvo.toml"), "[per-path.\"x\"]\noutput-dir = \"out\"\n");
  run = RunPrg2zarvo({"app"}, scratch.Path("proj"));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "prg2zarvo: prg2zarvo.toml:2:14: 'output-dir' is set for the whole run, not per "
            "path\n");
  EXPECT_FALSE(PathExists(scratch.Path("proj/app/A.pgm")));
}

TEST(Configuration, RunSettingsFromTheFileOrTheCommandLine) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("one/prg2zarvo.toml"), "output-dir = \"../converted\"\njobs = 2\n");
  WriteTree(scratch.Path("one/A.prg"), "x\r\n");
  WriteTree(scratch.Path("two/prg2zarvo.toml"), "jobs = 2\n");
  WriteTree(scratch.Path("two/B.prg"), "y\r\n");

  RunResult run = RunPrg2zarvo({"-qq", "one"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The outputs keep the sources' places below the project root, one/.
  EXPECT_EQ(Contents(scratch.Path("converted/A.pgm")), "x\r\n");

  run = RunPrg2zarvo({"one", "two/B.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "prg2zarvo: one/prg2zarvo.toml and two/prg2zarvo.toml do not agree on output-dir; "
            "give -o DIR on the command line, or name one file with --config\n");
  run = RunPrg2zarvo({"-qq", "-o", "out", "one", "two/B.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("out/B.pgm")), "y\r\n");
}

TEST(Configuration, ShowConfigSaysWhereEachSettingCameFrom) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/prg2zarvo.toml"),
            "ignore = [\"zap-removed\"]\n"
            "encoding = \"cp850\"\n"
            "[per-path.\"legacy/*\"]\n"
            "encoding = \"cp866\"\n"
            "select = \"picture-*\"\n");
  WriteTree(scratch.Path("app/A.prg"), "x\r\n");
  WriteTree(scratch.Path("lib/B.prg"), "x\r\n");
  const RunResult run = RunPrg2zarvo({"--show-config", "--select=pack-removed", "-j", "4",
                                      "--fail-on=warning", "app", "lib/B.prg"},
                                     scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out,
            "# settings for app (from app/prg2zarvo.toml)\n"
            "select = [\"pack-removed\"]                 # command line\n"
            // The command line's select starts afresh, without the file's ignore.
            "ignore = []                               # default\n"
            "min-severity = \"note\"                     # default\n"
            "expand-abbreviations = false              # default\n"
            "dos-line-ends = false                     # default\n"
            "tab-indent = \"keep\"                       # default\n"
            "encoding = \"cp850\"                        # app/prg2zarvo.toml:2:12\n"
            "output-dir = \"\" (beside the sources)      # default\n"
            "jobs = 4                                  # command line\n"
            "fail-on = \"warning\"                       # command line\n"
            "max-work-left = none (no limit)           # default\n"
            "\n"
            "[per-path.\"legacy/*\"]                     # app/prg2zarvo.toml:3:11\n"
            "select = [\"picture-function\", \"picture-logical\", \"picture-yes-no\", "
            "\"picture-unsplit\"]  # app/prg2zarvo.toml:5:10, overridden by the command line\n"
            "encoding = \"cp866\"                        # app/prg2zarvo.toml:4:12\n"
            "\n"
            "# settings for lib/B.prg (no configuration file)\n"
            "select = [\"pack-removed\"]                 # command line\n"
            "ignore = []                               # default\n"
            "min-severity = \"note\"                     # default\n"
            "expand-abbreviations = false              # default\n"
            "dos-line-ends = false                     # default\n"
            "tab-indent = \"keep\"                       # default\n"
            "encoding = \"cp437\" (UTF-8 when a file is in it)  # default\n"
            "output-dir = \"\" (beside the sources)      # default\n"
            "jobs = 4                                  # command line\n"
            "fail-on = \"warning\"                       # command line\n"
            "max-work-left = none (no limit)           # default\n");
  EXPECT_FALSE(PathExists(scratch.Path("app/A.pgm")));
}

}  // namespace
}  // namespace prg2zarvo
