/*
 * Checks how settings reach a run: how the text of a prg2zarvo.toml is parsed, how its globs
 * match, which file a search picks, and how its values combine with the command line. Some tests
 * call ParseConfiguration, GlobMatches or FindConfiguration directly and compare the returned
 * error text, where an empty string means success. The others build a small tree in a scratch
 * directory, run the binary there and compare exit status and printed text. Expected messages hold
 * exact lines and columns, so changing one character of a configuration text can move the position
 * expected further down. Trees that rely on the upward search mostly hold a .git directory, which
 * keeps the search from leaving them.
 */
#include "batch/config/configuration.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "batch/config/glob.h"
#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::PathExists;
using test_support::PlainWarning;
using test_support::RunBinary;
using test_support::RunPrg2zarvo;
using test_support::RunRequest;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WithoutSummary;
using test_support::WriteTree;

// ParseConfiguration gets the text itself, and "p.toml" serves as the name that starts its
// messages, so no file is needed. Lines and columns count from 1. An unknown key is reported where
// the key starts, a wrong value where the value starts: in jobs = "four" the opening quote is the
// eighth character, hence 1:8.
TEST(Configuration, ErrorsNameFileLineAndColumn) {
  const struct {
    std::string text;
    // The whole message is compared, position included. In an array the position is that of the
    // bad element: the second string of select = ["zap-removed", "zap-remove"] starts at column
    // 26. In a comma-separated string it is that of the string, so 'picture-' is reported at
    // column 10 although it is the second id there.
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
      {"ignore = \"pack-removed, picture-\"",
       "p.toml:1:10: unknown rule id 'picture-' (did you mean 'picture-*', the 4 ids that start "
       "with it?)"},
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
    // A new object for each case, so that no setting read from one text can still be there when
    // the next one is parsed.
    ConfigurationFile file;
    EXPECT_EQ(ParseConfiguration("p.toml", c.text, &file), c.error);
  }
}

// Text the parser would recurse into too deeply is refused before it is
// parsed; brackets and dots in strings and comments are not counted. The
// parser is given ASCII alone: some characters other than ASCII sent it
// into code that has no case for them (a character after a line-ending
// backslash, one behind an error, one outside a string).
TEST(Configuration, TextIsLookedOverBeforeParsing) {
  // Builds the long inputs. With them the expected columns can be worked out from the length of
  // the repeated piece instead of being counted in a literal.
  auto repeated = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  // The position is that of the dot that would open level 33. In a.a.a and so on, the dot behind
  // the nth letter is at column 2n, so the 32nd is at 64; a leading bracket moves it to 65. With
  // "q" parts of three characters and a dot, the 32nd dot is at 4 times 32, which is 128.
  const std::string key_error =
      ": a key of more than 32 levels (its dotted parts within the arrays and tables around it)";
  // Keys and values around a place count together. For x = [[[ the key takes one level and 31
  // brackets bring it to 32, which passes; the 32nd bracket, at column 36, is refused. In a.b.c =
  // {d.d. and so on, three key parts, one table and 28 parts d make 32, so the next dot, at column
  // 65, is the one reported.
  const std::string value_error = ": values nested more than 32 deep";
  const struct {
    // The half-million-dot case is 1 + 1048000 + 5 = 1048006 bytes, just below the 1 MiB bound of
    // 1048576, so it meets the nesting check and not the size check. Raising the repeat count much
    // further would make it test the wrong message. The size case is one byte over the bound, and
    // its message has no line or column.
    std::string text;
    std::string error;
  } kCases[] = {
      // One key dotted half a million times: a megabyte.
      {"a" + repeated(".a", 524000) + " = 1\n", "p.toml:1:64" + key_error},
      {"[" + repeated("t.", 40) + "t]\n", "p.toml:1:65" + key_error},
      {"\n\"q\"" + repeated(".\"q\"", 40) + " = 1", "p.toml:2:128" + key_error},
      {"x = " + repeated("[", 40) + repeated("]", 40), "p.toml:1:36" + value_error},
      {"x = " + repeated("{a = ", 40) + "1" + repeated("}", 40), "p.toml:1:85" + value_error},
      // Keys within inline tables count the parts of the keys around them.
      {"a.b.c = {" + repeated("d.", 30) + "e = 1}", "p.toml:1:65" + key_error},
      {"x = [" + repeated("{y = [", 20) + "]", "p.toml:1:66" + value_error},
      // Strings, comments and numbers are not nesting.
      {"select = \"" + repeated("[{.", 100) + "\"",
       "p.toml:1:10: unknown rule id '" + repeated("[{.", 100) + "'"},
      {"# " + repeated("[{.", 100) + "\nignore = '''\n" + repeated("[.", 50) + "'''",
       "p.toml:2:10: unknown rule id '" + repeated("[.", 50) + "'"},
      {"jobs = 1.5 # " + repeated(".", 50), "p.toml:1:8: 'jobs' must be a number from 1 to 1024"},
      {"a = \"\\\"" + repeated("[", 50) + "\"\n" + repeated("b.", 10) + "c = 1",
       "p.toml:1:1: unknown key 'a'"},
      // A string is read as it stands, whatever characters it holds; the
      // columns are those of the file as written.
      {"x = \"\"\"a\\\n\xC3\xA9\"\"\"", "p.toml:1:1: unknown key 'x'"},
      {"s=-\"\xC3\xA9",
       "p.toml:1:4: Error while parsing floating-point: expected decimal digit, saw '\"'"},
      {"select = [\"\xC3\xA9\"]", "p.toml:1:11: unknown rule id '\xC3\xA9'"},
      {"ignore = ['\xF0\x9F\x98\x80\"\\']",
       "p.toml:1:11: unknown rule id \"\xF0\x9F\x98\x80\\\"\\\\\""},
      {"encoding = \"\xC3\xA9\" x",
       "p.toml:1:16: Error while parsing key-value pair: expected a comment or whitespace, saw "
       "'x'"},
      {"encoding = '\xC3\xA9\"' x",
       "p.toml:1:17: Error while parsing key-value pair: expected a comment or whitespace, saw "
       "'x'"},
      {"encoding = \"\xE9\"", "p.toml:1:13: a string that is not UTF-8"},
      {"encoding = \"\\\xC3\xA9\"", "p.toml:1:13: an escape sequence that TOML does not know"},
      // Up to the bound is left to the parser.
      {"x" + repeated(".x", 31) + " = 1", "p.toml:1:1: unknown key 'x'"},
      {"x = " + repeated("[", 31) + repeated("]", 31), "p.toml:1:1: unknown key 'x'"},
      {std::string((1 << 20) + 1, '#'), "p.toml: larger than 1 MiB"},
      // Outside strings and comments TOML is ASCII, which keeps the parser
      // off characters it misreads; a byte order mark may lead.
      {"x\xCB\x93 = 1", "p.toml:1:2: a character other than ASCII outside a string or a comment"},
      {"jobs = 1 \xC2\xA0",
       "p.toml:1:10: a character other than ASCII outside a string or a comment"},
      {"x = [\n\xE9]", "p.toml:2:1: a character other than ASCII outside a string or a comment"},
      {"\xEF\xBB\xBFjobs = 1 # \xCB\x93\nencoding = \"\xCB\x93\"", ""},
  };
  for (const auto& c : kCases) {
    // Only the start of the text goes into the trace, since some cases are about a megabyte long
    // and a failure would print it whole. Shorter texts are shown in full, because substr stops at
    // the end of the string.
    SCOPED_TRACE(c.text.substr(0, 80));
    ConfigurationFile file;
    // An expected "unknown key" or "unknown rule id" is a success for the check before parsing:
    // the text got through it and was turned down later for what it says. The empty error in the
    // last case shows a leading byte order mark and characters other than ASCII in a comment and a
    // string all accepted together.
    EXPECT_EQ(ParseConfiguration("p.toml", c.text, &file), c.error);
  }
}

// Whatever characters a string holds and however it is written, its value
// is what the file says.
TEST(Configuration, StringsOfAnyCharactersReadAsWritten) {
  const struct {
    std::string text;
    // The value after TOML's own rules. In the ''' case the line break right behind the opening
    // quotes is dropped, and of the five closing quotes the last three end the string while two
    // belong to it, which gives 'x''. In the """ case the backslash at the line's end swallows the
    // line break and the three spaces that follow.
    std::string value;
  } kCases[] = {
      {"encoding = \"cp866\"", "cp866"},
      {"encoding = \"\xD0\x96\xC3\xA9\"  # \xC3\xA9", "\xD0\x96\xC3\xA9"},
      {"encoding = '\xC3\xA9\"\\\\n'", "\xC3\xA9\"\\\\n"},
      {"encoding = '''\n\xC3\xA9\n'x'''''", "\xC3\xA9\n'x''"},
      {"encoding = \"\"\"\xEF\xBC\xA1\\\n   \xC3\xA9\"\"\"", "\xEF\xBC\xA1\xC3\xA9"},
      {"encoding = \"\\u00E9\xF0\x9F\x98\x80\\t\"", "\xC3\xA9\xF0\x9F\x98\x80\t"},
      {"\xEF\xBB\xBF\"encoding\" = '\xC3\xA9'", "\xC3\xA9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ConfigurationFile file;
    // Stops the test when a text is refused, because the value compared next would then say
    // nothing about how the string was read.
    ASSERT_EQ(ParseConfiguration("p.toml", c.text, &file), "");
    EXPECT_EQ(file.settings.encoding.value, c.value);
  }
}

// The name passed in has a directory part, app/, since the origins and the output directory
// checked below depend on it. The table for z stands before the one for a, so a result sorted by
// glob instead of kept in file order would fail. Order matters because a later table wins over an
// earlier one.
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
  // The pattern picture-* comes back as the four ids it stands for, not as the pattern, and
  // picture-unsplit stays in the list although ignore names it too: select and ignore are kept
  // apart here and not yet subtracted from each other.
  EXPECT_EQ(RuleIds(*file.settings.select.value),
            "picture-function,picture-logical,picture-yes-no,picture-unsplit,zap-removed");
  // An origin is the file name as passed in, then the line and column of the value. In select =
  // "picture-*, the opening quote is the tenth character.
  EXPECT_EQ(file.settings.select.origin, "app/prg2zarvo.toml:1:10");
  EXPECT_EQ(RuleIds(*file.settings.ignore.value), "picture-unsplit");
  EXPECT_EQ(file.settings.min_severity.value, MinimumSeverity::kWarning);
  EXPECT_EQ(file.settings.expand_abbreviations.value, true);
  EXPECT_EQ(file.settings.dos_line_ends.value, false);
  EXPECT_EQ(file.settings.encoding.value, "cp850");
  // The directory of the configuration file is put in front and the result is not shortened: app
  // and ../out give app/../out, not out.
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
  // Writing HEAD is just a way to make the .git directory; its content is empty. It makes proj the
  // highest directory searched. If the search went one level higher, the unknown key in the file
  // there would stop the run and show as a failure.
  WriteTree(scratch.Path("proj/.git/HEAD"), "");
  // The two tables overlap on purpose. app/legacy/L.prg matches both, app/legacy/M.prg only the
  // first and app/A.prg neither, so each program file gets a different mix of the settings.
  WriteTree(scratch.Path("proj/prg2zarvo.toml"),
            "ignore = [\"zap-removed\"]\n"
            "[per-path.\"app/legacy/**\"]\n"
            "min-severity = \"warning\"\n"
            "ignore = \"pack-removed\"\n"
            "[per-path.\"**/L*.prg\"]\n"
            "expand-abbreviations = true\n");
  // Four lines that each bring one diagnostic when nothing is filtered, so the line number in a
  // message tells the rule: ZAP on 1, PACK on 2, SET DELETED on 3, the abbreviated SELECT on 4.
  const std::string program = "ZAP\r\nPACK\r\nSET DELETED ON\r\nSELE 2\r\n";
  WriteTree(scratch.Path("proj/app/A.prg"), program);
  WriteTree(scratch.Path("proj/app/legacy/L.prg"), program);
  WriteTree(scratch.Path("proj/app/legacy/M.prg"), program);
  // A file of its own below the operand's directory is not the operand's.
  WriteTree(scratch.Path("proj/app/legacy/prg2zarvo.toml"), "bogus = 1\n");

  const std::string a =
      "A.prg:2:1: warning: " + PlainWarning("PACK") + " [pack-removed]\n" +
      "A.prg:3:1: note: SET DELETED line removed [set-deleted-removed]\n"
      "A.prg:4:1: warning: 'SELE' is an abbreviation of SELECT, which is not translated; write "
      "it in full or convert with --expand-abbreviations [abbreviated-keyword]\n";
  const std::string legacy =
      "legacy/L.prg:4:1: warning: " + PlainWarning("SELECT 2") + " [select-alias]\n" +
      "legacy/M.prg:4:1: warning: 'SELE' is an abbreviation of SELECT, which is not translated; "
      "write it in full or convert with --expand-abbreviations [abbreviated-keyword]\n";
  // Run from proj/app with the operand ".", so the file used lies one directory above the operand.
  // Its globs still count from proj, which is why they begin with app/, while the messages show
  // paths from where the run stands.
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
  // Cuts the first line, the one on PACK, out of the text expected earlier: with select naming
  // only pack-removed, it is the only one left. The 1 added keeps the line break.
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
  // This run would write outputs, unlike the ones above with -n, so the absence of A.pgm shows
  // that the error in the file came before the conversion.
  EXPECT_FALSE(PathExists(scratch.Path("proj/app/A.pgm")));
}

// A file of one key dotted half a million times ends the run as a usage
// error, for a conversion and for --show-config, instead of the stack.
TEST(Configuration, DeeplyDottedKeyIsAUsageErrorThroughTheBinary) {
  ScratchDirectory scratch;
  std::string key = "a";
  for (int i = 0; i < 524000; ++i) key += ".a";
  WriteTree(scratch.Path("app/prg2zarvo.toml"), "jobs = 1\n" + key + " = 1\n");
  WriteTree(scratch.Path("app/A.prg"), "x\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"app"}, std::vector<std::string>{"--show-config", "app"}}) {
    const RunResult run = RunPrg2zarvo(args, scratch.path());
    // A stack overflow would end the process by a signal, so this is checked apart from the exit
    // status; a failure then says which of the two happened.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err,
              "prg2zarvo: app/prg2zarvo.toml:2:64: a key of more than 32 levels (its dotted "
              "parts within the arrays and tables around it)\n");
  }
  EXPECT_FALSE(PathExists(scratch.Path("app/A.pgm")));
}

// The search uses a file only when nobody else could have written it nor any
// directory from the operand's up to it; a file passed over does not end the
// search, but above a directory that fails every file fails too.
TEST(Configuration, SearchPassesOverFilesOthersCouldHaveWritten) {
  ScratchDirectory scratch;
  // Makes the scratch directory the last one searched, so a prg2zarvo.toml that happens to lie
  // above it on the machine cannot change the result.
  WriteTree(scratch.Path(".git/HEAD"), "");
  WriteTree(scratch.Path("prg2zarvo.toml"), "jobs = 1\n");
  WriteTree(scratch.Path("shared/prg2zarvo.toml"), "jobs = 2\n");
  WriteTree(scratch.Path("shared/proj/prg2zarvo.toml"), "jobs = 3\n");
  WriteTree(scratch.Path("shared/proj/app/A.prg"), "x\r\n");
#ifndef _WIN32
  WriteTree(scratch.Path("fifo/app/B.prg"), "x\r\n");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here. A search that opened it the plain way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(scratch.Path("fifo/prg2zarvo.toml").c_str(), 0600), 0);
#endif
  const std::string root = scratch.path();
  const std::string note = " (--config names a file to be read whoever could write it)";
  const struct {
    const char* start;
    std::vector<std::string> untrusted;  // paths below the scratch directory
    // The file expected to be used, below the scratch directory; an empty string means that none
    // is found. With only shared untrusted the answer is still shared/proj/prg2zarvo.toml, because
    // the search ends there before shared matters.
    const char* found;
    // Nearest file first, in the order the search meets them. ROOT stands for the scratch
    // directory, whose path is not known before the test runs.
    std::vector<std::string> warnings;
  } kCases[] = {
      {"shared/proj/app", {}, "shared/proj/prg2zarvo.toml", {}},
      // The file itself: passed over, and the one above is used.
      {"shared/proj/app",
       {"shared/proj/prg2zarvo.toml"},
       "shared/prg2zarvo.toml",
       {"shared/proj/prg2zarvo.toml: not read: it is owned by another user"}},
      // A directory on the way: its file and every file above are passed over.
      {"shared/proj/app",
       {"shared/proj"},
       "",
       {"shared/proj/prg2zarvo.toml: not read: ROOT/shared/proj is owned by another user",
        "shared/prg2zarvo.toml: not read: ROOT/shared/proj is owned by another user",
        "prg2zarvo.toml: not read: ROOT/shared/proj is owned by another user"}},
      {"shared/proj/app", {"shared"}, "shared/proj/prg2zarvo.toml", {}},
      {"shared/proj/app",
       {"shared/proj/app", "prg2zarvo.toml"},
       "",
       {"shared/proj/prg2zarvo.toml: not read: ROOT/shared/proj/app is owned by another user",
        "shared/prg2zarvo.toml: not read: ROOT/shared/proj/app is owned by another user",
        "prg2zarvo.toml: not read: ROOT/shared/proj/app is owned by another user"}},
#ifndef _WIN32
      // Not a regular file: passed over without waiting for a writer.
      {"fifo/app", {}, "prg2zarvo.toml", {"fifo/prg2zarvo.toml: not read: Not a regular file"}},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.start + (c.untrusted.empty() ? "" : " with " + c.untrusted[0]));
    std::vector<std::string> untrusted;
    for (const std::string& path : c.untrusted) untrusted.push_back(root + "/" + path);
    // Stands in for the real look at owners and modes, so each case can choose who is not trusted
    // without changing the disk or being root. An empty answer means trusted; any other text is
    // the reason that ends up in the warning. Paths are compared as whole strings, so the search
    // has to pass them in the form root + "/" + path. The list is captured by reference and must
    // outlive the call below.
    const TrustCheck fake = [&untrusted](const std::string& path, const FileInfo&) {
      return std::find(untrusted.begin(), untrusted.end(), path) != untrusted.end()
                 ? "owned by another user"
                 : "";
    };
    FoundConfiguration found;
    EXPECT_EQ(FindConfiguration(root + "/" + c.start, fake, &found), "");
    EXPECT_EQ(found.path, *c.found == '\0' ? "" : root + "/" + c.found);
    std::vector<std::string> expected;
    for (const std::string& warning : c.warnings) {
      std::string line = "prg2zarvo: warning: " + root + "/" + warning;
      // Replaces each ROOT in turn, searching from the start of the line every time. The loop ends
      // only because the scratch path itself does not contain the word ROOT.
      for (std::size_t at; (at = line.find("ROOT")) != std::string::npos;)
        line.replace(at, 4, root);
      // The hint at --config belongs to warnings about who could write the file. It is left off
      // for the FIFO, since naming one with --config does not get it read either.
      if (line.find("Not a regular") == std::string::npos) line += note;
      expected.push_back(line);
    }
    EXPECT_EQ(found.warnings, expected);
  }
}

#ifndef _WIN32
// As root and as another user: a prg2zarvo.toml that someone else could
// have written (another user's file, one in a folder every user may write
// in, or its group) is passed over with a warning, and the run converts
// as if there were none; the administrator's file counts as one's own.
TEST(Configuration, FilesOthersCouldHaveWrittenAreNotObeyedThroughTheBinary) {
  // Only root can give files to other users and run the binary as one of them. Without root, the
  // second round and the folder with a foreign file are left out, and the folders that are
  // writable by others are still tested.
  const bool root = ::geteuid() == 0;
  for (const bool unprivileged : {false, true}) {
    if (unprivileged && !root) continue;
    SCOPED_TRACE(unprivileged ? "as an ordinary user" : "as the one who runs the tests");
    ScratchDirectory scratch;
    // Lets the other user pass through the scratch directory; without this the unprivileged round
    // could reach neither the tree nor the copy of the binary made next.
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    const std::string binary = test_support::CopyBinaryTo(scratch.path());
    WriteTree(scratch.Path(".git/HEAD"), "");
    // Either setting would show if it were obeyed: ignoring every rule hides the ZAP warning, and
    // the output directory has a name that is looked for at the end.
    const std::string hostile = "output-dir = \"THEIRS\"\nignore = [\"*\"]\n";
    WriteTree(scratch.Path("shared/prg2zarvo.toml"), hostile);
    WriteTree(scratch.Path("shared/proj/A.prg"), "ZAP\r\n");
    WriteTree(scratch.Path("mine/prg2zarvo.toml"), hostile);
    WriteTree(scratch.Path("mine/proj/A.prg"), "ZAP\r\n");
    WriteTree(scratch.Path("team/prg2zarvo.toml"), "ignore = [\"*\"]\n");
    WriteTree(scratch.Path("team/proj/A.prg"), "ZAP\r\n");
    // The user who runs, and another one.
    const uid_t runner = unprivileged ? test_support::kSpareUser : ::geteuid();
    // Must differ from the runner in both rounds, otherwise the file in mine would be the runner's
    // own and rightly be read. As root the other is the spare user; when the runner is the spare
    // user, it is the id just below.
    const uid_t other = unprivileged ? test_support::kSpareUser - 1 : test_support::kSpareUser;
    if (root) {
      // Hands the trees to the runner so that one reason for refusal is left in each folder.
      // shared/prg2zarvo.toml is not in the list and stays with root, whose files count as one's
      // own, so only the mode of its folder speaks against it. The file in mine goes to the other
      // user instead.
      for (const char* path :
           {"shared", "shared/proj", "shared/proj/A.prg", "mine", "mine/proj", "mine/proj/A.prg",
            "team", "team/proj", "team/proj/A.prg", "team/prg2zarvo.toml"}) {
        ASSERT_EQ(::lchown(scratch.Path(path).c_str(), runner, runner), 0);
      }
      ASSERT_EQ(::lchown(scratch.Path("mine/prg2zarvo.toml").c_str(), other, other), 0);
    }
    // Set with chmod because the modes given when a directory is made depend on the umask. The
    // operand's directory, shared/proj, is closed to others so that the warning names the folder
    // above it, shown as "." from where the run stands.
    ASSERT_EQ(::chmod(scratch.Path("shared").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(scratch.Path("shared/proj").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(scratch.Path("team").c_str(), 0775), 0);
    const struct {
      const char* folder;
      const char* why;
    } kFolders[] = {
        {"shared", ". is writable by every user"},
        {"team", ". is writable by its group"},
        // Only root can give a file away.
        {root ? "mine" : nullptr, "it is owned by another user"},
    };
    for (const auto& folder : kFolders) {
      if (folder.folder == nullptr) continue;
      SCOPED_TRACE(folder.folder);
      RunRequest request;
      request.args = {"-n", "proj"};
      request.directory = scratch.Path(folder.folder);
      // In the unprivileged round this switches the user; otherwise there is nothing to do and it
      // reports success. The assertion on setup_failed below keeps a failed switch from passing
      // for a result of the binary.
      request.setup = [unprivileged] { return !unprivileged || test_support::BecomeUser(); };
      RunResult run = RunBinary(request, binary);
      ASSERT_FALSE(run.setup_failed);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(WithoutSummary(run.err),
                "prg2zarvo: warning: prg2zarvo.toml: not read: " + std::string(folder.why) +
                    " (--config names a file to be read whoever could write it)\n"
                    "proj/A.prg:1:1: warning: " +
                    PlainWarning("ZAP") + " [zap-removed]\n");
      // Named with --config, the same file is read, whoever wrote it.
      request.args = {"-n", "-q", "--config", "prg2zarvo.toml", "proj"};
      run = RunBinary(request, binary);
      // Nothing printed is the proof that the file was read this time: its ignore of every rule
      // silences the ZAP warning that the run before reported.
      EXPECT_EQ(WithoutSummary(run.err), "");
    }
    EXPECT_FALSE(PathExists(scratch.Path("shared/THEIRS")));
    EXPECT_FALSE(PathExists(scratch.Path("mine/THEIRS")));

    // The administrator's file in the runner's own tree is obeyed.
    if (unprivileged) {
      // Takes away the group's right to write, the reason for refusal in the loop above. With the
      // file then given to root, the only thing left that could speak against it is that the
      // runner does not own it.
      ASSERT_EQ(::chmod(scratch.Path("team").c_str(), 0755), 0);
      ASSERT_EQ(::lchown(scratch.Path("team/prg2zarvo.toml").c_str(), 0, 0), 0);
      RunRequest request;
      request.args = {"-n", "proj"};
      request.directory = scratch.Path("team");
      request.setup = [] { return test_support::BecomeUser(); };
      const RunResult run = RunBinary(request, binary);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(WithoutSummary(run.err), "");
    }
  }
}

// A FIFO never makes a run wait for a writer: named with --config it is a
// usage error, found by the search it is passed over, also for
// --show-config.
TEST(Configuration, FifosAreRefusedWithoutWaiting) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path(".git/HEAD"), "");
  WriteTree(scratch.Path("app/A.prg"), "x\r\n");
  ASSERT_EQ(::mkfifo(scratch.Path("prg2zarvo.toml").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(scratch.Path("app/other.toml").c_str(), 0600), 0);
  // Both commands must treat the two FIFOs alike. The one named with --config ends the run with
  // status 2, since the user asked for that very file. The one the search meets in the parent
  // directory costs only a warning, and the run goes on with status 0.
  for (const char* command : {"-n", "--show-config"}) {
    SCOPED_TRACE(command);
    RunResult run = RunPrg2zarvo({command, "--config", "other.toml", "."}, scratch.Path("app"));
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "prg2zarvo: other.toml: Not a regular file\n");
    run = RunPrg2zarvo({command, "."}, scratch.Path("app"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(WithoutSummary(run.err),
              "prg2zarvo: warning: ../prg2zarvo.toml: not read: Not a regular file\n");
  }
}
#endif  // !_WIN32

// What a person typed or a configuration file holds is printed with its
// terminal escapes quoted, in messages and in --show-config.
TEST(Configuration, EscapesInValuesArePrintedQuoted) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path(".git/HEAD"), "");
  WriteTree(scratch.Path("app/A.prg"), "x\r\n");
  const std::string title = "\\033]0;pwned\\a";
  const struct {
    std::vector<std::string> args;
    std::string file;  // app/prg2zarvo.toml, when given
    std::string err;
  } kCases[] = {
      {{"--select=\033]0;pwned\azap", "app"},
       "",
       "prg2zarvo: --select: unknown rule id \"" + title + "zap\"\n"},
      {{"--ignore", "zap-removed,\033[2J*", "app"},
       "",
       "prg2zarvo: --ignore: no rule id starts with \"\\033[2J\"\n"},
      {{"--encoding=\033]0;pwned\a", "app"},
       "",
       "prg2zarvo: unknown code page \"" + title + "\"\n"},
      {{"--jobs=\033[2J", "app"}, "", "prg2zarvo: invalid number of jobs: \"\\033[2J\"\n"},
      {{"app"},
       "select = [\"\\u001b]0;pwned\\u0007\"]\n",
       "prg2zarvo: app/prg2zarvo.toml:1:11: unknown rule id \"" + title + "\"\n"},
      {{"app"},
       "encoding = \"\\u001b]0;pwned\\u0007\"\n",
       "prg2zarvo: app/prg2zarvo.toml:1:12: unknown code page \"" + title + "\"\n"},
      {{"app"},
       "\"\\u001b]0;pwned\\u0007\" = 1\n",
       "prg2zarvo: app/prg2zarvo.toml:1:1: unknown key \"" + title + "\"\n"},
      {{"app"},
       "[per-path]\n\"\\u001b[2J\" = 1\n",
       "prg2zarvo: app/prg2zarvo.toml:2:1: per-path.\"\\033[2J\" must be a table of settings\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.err);
    // Written for every case, also when the text is empty: the file left by the case before would
    // otherwise still be read and could fail the run for the wrong reason.
    WriteTree(scratch.Path("app/prg2zarvo.toml"), c.file);
    const RunResult run = RunPrg2zarvo(c.args, scratch.path());
    EXPECT_EQ(run.exit_status, 2);
    // Only the first line is compared, so further text behind it does not matter. If no line break
    // is found, adding 1 to npos gives 0, the cut is empty and the comparison fails, as it should.
    const std::string first = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_EQ(first, c.err);
  }

  WriteTree(scratch.Path("app/prg2zarvo.toml"),
            "output-dir = \"\\u001b[2Jout\"\n"
            "[per-path.\"\\u001b]0;x\\u0007*.prg\"]\n"
            "encoding = \"cp850\"\n");
  const RunResult run = RunPrg2zarvo({"--show-config", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Looks for the raw escape byte anywhere in the output, so a value printed unquoted in some
  // other place is caught too. The two checks below then make sure that the values are shown in
  // quoted form and not left out.
  EXPECT_EQ(run.out.find('\033'), std::string::npos);
  EXPECT_NE(run.out.find("output-dir = \"app/\\033[2Jout\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[per-path.\"\\033]0;x\\a*.prg\"]"), std::string::npos) << run.out;
}

// What a file allows but likely does not mean is warned of: a select of no
// rule id, a per-path glob that matches no file of a directory searched
// whole; a run that fails by a gate of the file names the file's setting.
TEST(Configuration, WarnsOfWhatIsLikelyNotMeantAndNamesTheFileOfAGate) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path(".git/HEAD"), "");
  // The line numbers matter to the helpers below: max-work-left on 1, fail-on on 2, the legacy
  // table on 3 with its select on 4, the *.prg table on 5 with its select on 6. One select is an
  // empty array and the other an empty string, and both count as naming no rule.
  WriteTree(scratch.Path("app/prg2zarvo.toml"),
            "max-work-left = 0\n"
            "fail-on = \"note\"\n"
            "[per-path.\"legacy/**\"]\n"
            "select = []\n"
            "[per-path.\"*.prg\"]\n"
            "select = \"\"\n"
            "ignore = []\n");
  WriteTree(scratch.Path("app/A.prg"), "ZAP\r\n");
  // The lines of the file named `file` from where the run stands.
  auto empty_select = [](const std::string& file) {
    // Both tables are warned of, also the one whose glob matches no file here, so this warning
    // does not depend on which files the run finds. Column 10 is where the value starts behind
    // "select = ".
    return "prg2zarvo: warning: " + file +
           ":4:10: 'select' names no rule id: no diagnostic is shown\n"
           "prg2zarvo: warning: " +
           file + ":6:10: 'select' names no rule id: no diagnostic is shown\n";
  };
  auto unmatched = [](const std::string& file) {
    return "prg2zarvo: warning: " + file +
           ":3:11: [per-path.\"legacy/**\"] matches no program file found\n";
  };
  auto work_left = [](const std::string& named) {
    // The single ZAP line leaves one open item, which is more than the allowed 0. The caller
    // passes how the limit was given: by the setting and its place in the file, or by the option.
    return "prg2zarvo: 1 open items are left in the outputs, more than " +
           named + "\n";
  };
  const std::string file = "app/prg2zarvo.toml";
  const struct {
    std::vector<std::string> args;
    std::string directory;
    std::string err;    // without the summary
    // Compared with the end of the error output, since the summary comes before these lines. In
    // the last case the command line's select replaces the empty ones, so the ZAP warning is shown
    // again, and as a warning ranks above a note it trips fail-on as well.
    std::string gates;  // the lines that end it
  } kCases[] = {
      {{"-n", "app"},
       "",
       empty_select(file) + unmatched(file),
       work_left("max-work-left = 0 in " + file + ":1:17")},
      {{"-n", "."},
       "app",
       empty_select("prg2zarvo.toml") + unmatched("prg2zarvo.toml"),
       work_left("max-work-left = 0 in prg2zarvo.toml:1:17")},
      // A file operand searches no more than itself.
      {{"-n", "app/A.prg"},
       "",
       empty_select(file),
       work_left("max-work-left = 0 in " + file + ":1:17")},
      {{"-n", "--select=zap-removed", "--max-work-left=0", "app/A.prg"},
       "",
       empty_select(file) + "app/A.prg:1:1: warning: " + PlainWarning("ZAP") + " [zap-removed]\n",
       "prg2zarvo: a diagnostic of severity warning was reported (fail-on = \"note\" in " + file +
           ":2:11)\n" + work_left("--max-work-left=0")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.back());
    const RunResult run =
        RunPrg2zarvo(c.args, c.directory.empty() ? scratch.path() : scratch.Path(c.directory));
    // Status 1 means that the run did its work but failed a gate. Errors in the options or in the
    // configuration file give 2 in the tests above.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(WithoutSummary(run.err), c.err);
    // Asserted first because the sizes are unsigned: with a shorter output the subtraction below
    // would wrap round and substr would throw.
    ASSERT_GE(run.err.size(), c.gates.size());
    EXPECT_EQ(run.err.substr(run.err.size() - c.gates.size()), c.gates);
  }
}

// The program files found in a directory that match an exclude glob of the
// configuration file (from its directory) or of --exclude (as the path is
// shown) are not converted; one named as an operand is.
TEST(Configuration, ExcludedFilesAreNotConverted) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path(".git/HEAD"), "");
  WriteTree(scratch.Path("app/prg2zarvo.toml"), "exclude = [\"old/**\", \"*copy*.prg\"]\n");
  for (const char* name : {"A.prg", "old/B.prg", "old/deeper/D.prg", "A copy.prg", "sub/C.prg"}) {
    WriteTree(scratch.Path(std::string("app/") + name), "ZAP\r\n");
  }
  // The paths must be passed in the order the run prints them, which is by path and not by
  // operand: in the last case old/B.prg is named first but reported second. "A copy.prg" comes
  // before "A.prg" because a space sorts before a dot.
  auto warned = [](const std::vector<std::string>& paths) {
    std::string lines;
    for (const std::string& path : paths) {
      lines += path + ":1:1: warning: " + PlainWarning("ZAP") + " [zap-removed]\n";
    }
    return lines;
  };
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } kCases[] = {
      {{"-n", "app"}, 0, warned({"app/A.prg", "app/sub/C.prg"})},
      {{"-n", "--exclude=C.prg", "--exclude", "app/A*", "app"},
       1,
       "prg2zarvo: every program file found is excluded (exclude, --exclude)\n"},
      {{"-n", "--no-config", "--exclude=app/old/*", "app"},
       0,
       warned({"app/A copy.prg", "app/A.prg", "app/old/deeper/D.prg", "app/sub/C.prg"})},
      {{"-n", "--exclude=*.prg", "app/old/B.prg", "app/A copy.prg"},
       0,
       warned({"app/A copy.prg", "app/old/B.prg"})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[1]);
    const RunResult run = RunPrg2zarvo(c.args, scratch.path());
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    EXPECT_EQ(WithoutSummary(run.err), c.err);
  }

  RunResult run = RunPrg2zarvo({"--show-config", "--exclude=C.prg", "app"}, scratch.path());
  // The globs of --exclude are added behind those of the file, and the origin names both sources.
  EXPECT_NE(run.out.find("exclude = [\"old/**\", \"*copy*.prg\", \"C.prg\"]  # "
                         "app/prg2zarvo.toml:1:11 and command line\n"),
            std::string::npos)
      << run.out;
  run = RunPrg2zarvo({"--exclude=", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);

  const struct {
    std::string text;
    std::string error;
  } kErrors[] = {
      {"exclude = 3", "p.toml:1:11: 'exclude' is a glob or an array of globs"},
      {"exclude = [\"a\", 1]", "p.toml:1:17: globs are strings"},
      {"exclude = \"\"", "p.toml:1:11: an empty glob matches no path"},
      {"[per-path.\"x\"]\nexclude = \"y\"",
       "p.toml:2:11: 'exclude' leaves files out of the whole file's tree, not per path"},
      {"exclud = \"y\"", "p.toml:1:1: unknown key 'exclud' (did you mean 'exclude'?)"},
  };
  // Parses the text directly, as in the first test. The number in ["a", 1] is reported at its own
  // column, 17, and not at that of the array.
  for (const auto& c : kErrors) {
    SCOPED_TRACE(c.text);
    ConfigurationFile file;
    EXPECT_EQ(ParseConfiguration("p.toml", c.text, &file), c.error);
  }
}

TEST(Configuration, RunSettingsFromTheFileOrTheCommandLine) {
  ScratchDirectory scratch;
  // The output directory counts from one/, so ../converted lies beside it in the scratch
  // directory. Both files set jobs to 2, which leaves output-dir as the only thing they can
  // disagree on further down.
  WriteTree(scratch.Path("one/prg2zarvo.toml"), "output-dir = \"../converted\"\njobs = 2\n");
  WriteTree(scratch.Path("one/A.prg"), "x\r\n");
  WriteTree(scratch.Path("two/prg2zarvo.toml"), "jobs = 2\n");
  WriteTree(scratch.Path("two/B.prg"), "y\r\n");

  RunResult run = RunPrg2zarvo({"-qq", "one"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The outputs keep the sources' places below the project root, one/.
  EXPECT_EQ(Contents(scratch.Path("converted/A.pgm")), "x\r\n");

  // Only one of the two files sets output-dir. Leaving it unset counts as a different answer, so
  // the run stops instead of applying one project's directory to the other's files.
  run = RunPrg2zarvo({"one", "two/B.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "prg2zarvo: one/prg2zarvo.toml and two/prg2zarvo.toml do not agree on output-dir; "
            "give -o DIR on the command line, or name one file with --config\n");
  run = RunPrg2zarvo({"-qq", "-o", "out", "one", "two/B.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The -o option settles the disagreement, and B.prg keeps its place below two/, the directory of
  // its own configuration file. That is why the output is out/B.pgm and not out/two/B.pgm.
  EXPECT_EQ(Contents(scratch.Path("out/B.pgm")), "y\r\n");
}

// A program file named alone is shown the settings that apply to it: the
// file's top level, each per-path table that matches it, the command line.
TEST(Configuration, ShowConfigOfAProgramFileAppliesItsTables) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path(".git/HEAD"), "");
  WriteTree(scratch.Path("app/prg2zarvo.toml"),
            "ignore = [\"zap-removed\"]\n"
            "encoding = \"cp850\"\n"
            "[per-path.\"legacy/*\"]\n"
            "encoding = \"cp866\"\n"
            "select = \"picture-*\"\n"
            "[per-path.\"**/L*.prg\"]\n"
            "expand-abbreviations = true\n");
  WriteTree(scratch.Path("app/A.prg"), "x\r\n");
  WriteTree(scratch.Path("app/legacy/L.prg"), "x\r\n");
  const RunResult run =
      RunPrg2zarvo({"--show-config", "--ignore=picture-logical", "app/legacy/L.prg", "app/A.prg"},
                   scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // These settings hold for the whole run, so the same lines are expected at the end of both
  // blocks.
  const std::string run_settings =
      "output-dir = \"\" (beside the sources)      # default\n"
      "jobs = 0 (one per core)                   # default\n"
      "fail-on = \"error\"                         # default\n"
      "max-work-left = none (no limit)           # default\n";
  EXPECT_EQ(run.out,
            "# settings for app/legacy/L.prg (from app/prg2zarvo.toml)\n"
            "select = [\"picture-function\", \"picture-logical\", \"picture-yes-no\", "
            "\"picture-unsplit\"]  # app/prg2zarvo.toml:5:10\n"
            "ignore = [\"picture-logical\"]              # command line\n"
            "min-severity = \"note\"                     # default\n"
            "expand-abbreviations = true               # app/prg2zarvo.toml:7:24\n"
            "dos-line-ends = false                     # default\n"
            "tab-indent = \"keep\"                       # default\n"
            "conflict-style = \"merge\"                  # default\n"
            "encoding = \"cp866\"                        # app/prg2zarvo.toml:4:12\n" +
                run_settings +
                "\n"
                "# settings for app/A.prg (from app/prg2zarvo.toml)\n"
                "select = [\"*\"]                            # default\n"
                "ignore = [\"picture-logical\", \"zap-removed\"]  # app/prg2zarvo.toml:1:10 and "
                "command line\n"
                "min-severity = \"note\"                     # default\n"
                "expand-abbreviations = false              # default\n"
                "dos-line-ends = false                     # default\n"
            "tab-indent = \"keep\"                       # default\n"
            "conflict-style = \"merge\"                  # default\n"
                "encoding = \"cp850\"                        # app/prg2zarvo.toml:2:12\n" +
                run_settings);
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
  // One operand is a directory with a configuration file, the other a program file without one, so
  // the output shows both kinds of block. The options apply to both.
  const RunResult run = RunPrg2zarvo({"--show-config", "--select=pack-removed", "-j", "4",
                                      "--fail-on=warning", "app", "lib/B.prg"},
                                     scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // A directory has no single path to match, so its tables are listed as written instead of being
  // applied, and a select that the command line beats is marked as overridden. The exclude line
  // appears for the directory only, as a file named as an operand is not left out by a glob.
  EXPECT_EQ(run.out,
            "# settings for app (from app/prg2zarvo.toml)\n"
            "select = [\"pack-removed\"]                 # command line\n"
            // The command line's select starts afresh, without the file's ignore.
            "ignore = []                               # default\n"
            "min-severity = \"note\"                     # default\n"
            "expand-abbreviations = false              # default\n"
            "dos-line-ends = false                     # default\n"
            "tab-indent = \"keep\"                       # default\n"
            "conflict-style = \"merge\"                  # default\n"
            "encoding = \"cp850\"                        # app/prg2zarvo.toml:2:12\n"
            "exclude = []                              # default\n"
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
            "conflict-style = \"merge\"                  # default\n"
            "encoding = \"cp437\" (UTF-8 when a file is in it)  # default\n"
            "output-dir = \"\" (beside the sources)      # default\n"
            "jobs = 4                                  # command line\n"
            "fail-on = \"warning\"                       # command line\n"
            "max-work-left = none (no limit)           # default\n");
  // The run names program files and no -n, so this shows that --show-config prints the settings
  // without converting anything.
  EXPECT_FALSE(PathExists(scratch.Path("app/A.pgm")));
}

}  // namespace
}  // namespace prg2zarvo
