/*
 * Runs the command-line parser on lists of words and compares the error text or the fields of the
 * options it returns. Parse turns a list into the count and pointers that ParseOptions takes, and
 * Joined labels a failing table row. One test instead holds the man page and the help text against
 * the program's own list of option names, so a new option must be described in both. Messages are
 * compared word for word, so rewording one means changing its row here.
 */
#include "batch/config/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo {
namespace {

// Puts a program name in front, as in a real argv, so that the first word of `args` is at index 1.
// The pointers borrow from `args`, which outlives the call to ParseOptions.
ParseResult Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"prg2zarvo"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

// The brackets keep word limits visible in a failure: "-o" and "--" give "[-o][--]", which differs
// from one word with a blank in it.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

// A message names the option as the parser understood it: "--output" is reported as
// '--output-dir', "--x=3" without its value, and "-qz" as the one bad letter '-z'. Suggestions for
// rule ids depend on what fits: "zap" starts one id and gets its full name, "picture" starts four
// and gets a pattern, and "frobnicate" is near none and gets nothing.
TEST(ParseOptions, UsageErrors) {
  const struct {
    // The words after the program name. Most rows add a valid operand, so that the missing file
    // can't be the error reported.
    std::vector<std::string> args;
    std::string error;
  } kCases[] = {
      {{"--x"}, "unknown option '--x'"},
      {{"--x=3", "a.prg"}, "unknown option '--x'"},
      {{"-z", "a.prg"}, "unknown option '-z'"},
      {{"-qz", "a.prg"}, "unknown option '-z'"},
      {{"--d", "a.prg"}, "ambiguous option '--d'"},
      {{"--quiet=yes", "a.prg"}, "option '--quiet' doesn't allow an argument"},
      {{"a.prg", "-o"}, "option '-o' requires an argument"},
      {{"a.prg", "--report"}, "option '--report' requires an argument"},
      {{"a.prg", "--output"}, "option '--output-dir' requires an argument"},
      {{"-j", "0", "a.prg"}, "invalid number of jobs: '0'"},
      {{"-j", "two", "a.prg"}, "invalid number of jobs: 'two'"},
      {{"--jobs=4x", "a.prg"}, "invalid number of jobs: '4x'"},
      {{"-j", "99999999999999999999", "a.prg"}, "invalid number of jobs: '99999999999999999999'"},
      {{"--report=out.txt", "a.prg"},
       "report file 'out.txt' must end in .json or .sarif (or give --report-format)"},
      {{"--report=", "a.prg"}, "option '--report' requires a file name"},
      {{"--report-format=xml", "a.prg"}, "invalid report format 'xml' (json or sarif)"},
      {{"--color=yes", "a.prg"}, "invalid argument 'yes' for '--color' (auto, always or never)"},
      {{"--report", "-", "--diff", "a.prg"},
       "standard output can take only one of the conversion of '-', --diff and a '--report -'"},
      {{"--report", "-", "-"},
       "standard output can take only one of the conversion of '-', --diff and a '--report -'"},
      {{"--report", "-", "--report=-", "a.prg"},
       "standard output can take only one of the conversion of '-', --diff and a '--report -'"},
      {{"-q"}, "missing file operand"},
      {{"-", "-"}, "standard input ('-' or '@-') can be named only once"},
      {{"-", "@-"}, "standard input ('-' or '@-') can be named only once"},
      {{"@"}, "missing file name after '@'"},
      {{"--diff", "-"},
       "'-' writes the conversion to standard output and cannot be used with --diff"},
      {{"--select=zap-remove", "a.prg"},
       "--select: unknown rule id 'zap-remove' (did you mean 'zap-removed'?)"},
      {{"--ignore", "pack-removed,set-safety-remove", "a.prg"},
       "--ignore: unknown rule id 'set-safety-remove' (did you mean 'set-safety-removed'?)"},
      {{"--ignore=pickture-*", "a.prg"}, "--ignore: no rule id starts with 'pickture-'"},
      {{"--select=,", "a.prg"}, "--select: empty rule id"},
      {{"--select=frobnicate", "a.prg"}, "--select: unknown rule id 'frobnicate'"},
      // The start of one id, or of several.
      {{"--select=zap", "a.prg"}, "--select: unknown rule id 'zap' (did you mean 'zap-removed'?)"},
      {{"--ignore=picture", "a.prg"},
       "--ignore: unknown rule id 'picture' (did you mean 'picture*', the 4 ids that start with "
       "it?)"},
      {{"--min-severity=warn", "a.prg"}, "invalid severity 'warn' (note, warning or error)"},
      {{"--config=", "a.prg"}, "option '--config' requires a file name"},
      {{"--config=p.toml", "--no-config", "a.prg"},
       "--config and --no-config cannot be used together"},
      {{"--encoding=", "a.prg"}, "option '--encoding' requires a code page name"},
      // Long options: a prefix is named in full, "--" and a value names none.
      {{"--no", "a.prg"}, "ambiguous option '--no'"},
      {{"--dif=yes", "a.prg"}, "option '--diff' doesn't allow an argument"},
      {{"--=x", "a.prg"}, "unknown option '--'"},
      // Short options in a bundle, also behind a long option or an argument
      // that looks like one.
      {{"--diff", "-xq", "a.prg"}, "unknown option '-x'"},
      {{"-o", "--out", "-yq", "a.prg"}, "unknown option '-y'"},
      {{"-:", "a.prg"}, "unknown option '-:'"},
      {{"a.prg", "-qj"}, "option '-j' requires an argument"},
      {{"-j", "-5", "a.prg"}, "invalid number of jobs: '-5'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Joined(c.args));
    const ParseResult result = Parse(c.args);
    // Only the message is checked; what the options hold after an error is left open.
    EXPECT_EQ(result.error, c.error);
  }
}

// Mixes the forms an option can take: a value attached to its letter, "-j8", a value in the next
// word, and three letters in one word, "-qfn", which means quiet, force and dry run.
TEST(ParseOptions, OptionsAndOperandsInAnyOrder) {
  const ParseResult result =
      Parse({"app", "-j8", "--output-dir=out", "-qfn", "--diff", "--report", "r.SARIF",
             "--report=r.json", "--dos-line-ends", "--expand-abbreviations", "--follow-symlinks",
             "--no-wait", "--", "-q", "@list"});
  ASSERT_TRUE(result.ok()) << result.error;
  const Options& o = result.options;
  EXPECT_EQ(o.command, Command::kConvert);
  // The words after "--" are operands even if they look like options, so this "-q" is a path and
  // doesn't lower the verbosity a second time. "@list" keeps its "@".
  EXPECT_EQ(o.paths, (std::vector<std::string>{"app", "-q", "@list"}));
  EXPECT_EQ(o.output_dir, "out");
  EXPECT_EQ(o.jobs, 8);
  // The one "-q" inside "-qfn" takes the level from 0 to -1.
  EXPECT_EQ(o.verbosity, -1);
  EXPECT_TRUE(o.force && o.dry_run && o.diff && o.dos_line_ends && o.expand_abbreviations &&
              o.follow_symlinks && o.no_wait);
  // Must hold before the two elements are read. They keep the order of the command line, and the
  // ending of "r.SARIF" counts in spite of its capitals.
  ASSERT_EQ(o.reports.size(), 2u);
  EXPECT_EQ(o.reports[0].format, ReportFormat::kSarif);
  EXPECT_EQ(o.reports[1].format, ReportFormat::kJson);
  EXPECT_EQ(o.color, ColorWhen::kAuto);

  // A report's format: its name's ending, else --report-format, given before
  // or after it; standard output takes JSON unless told.
  const struct {
    // Rows leave out the file operand, which the loop adds.
    std::vector<std::string> args;
    std::vector<ReportFormat> formats;
  } kReports[] = {
      {{"--report", "-"}, {ReportFormat::kJson}},
      {{"--report", "-", "--report-format=sarif"}, {ReportFormat::kSarif}},
      {{"--report-format", "sarif", "--report", "-", "--report=x.json"},
       {ReportFormat::kSarif, ReportFormat::kJson}},
      {{"--report=x.out", "--report-format=json", "--report=y.SARIF"},
       {ReportFormat::kJson, ReportFormat::kSarif}},
  };
  for (const auto& c : kReports) {
    SCOPED_TRACE(Joined(c.args));
    std::vector<std::string> args = c.args;
    // Without an operand, parsing would end in "missing file operand" before there is a format to
    // compare.
    args.push_back("a.prg");
    const ParseResult parsed = Parse(args);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::vector<ReportFormat> formats;
    for (const ReportRequest& report : parsed.options.reports) formats.push_back(report.format);
    EXPECT_EQ(formats, c.formats);
  }
  // A bare "--color" means always, which differs from auto, the value when the option is not given
  // at all.
  for (const auto& [arg, color] :
       {std::pair{"--color", ColorWhen::kAlways}, std::pair{"--color=always", ColorWhen::kAlways},
        std::pair{"--color=never", ColorWhen::kNever},
        std::pair{"--color=auto", ColorWhen::kAuto}}) {
    EXPECT_EQ(Parse({arg, "a.prg"}).options.color, color) << arg;
  }

  // Defaults; shortened long options.
  const ParseResult plain = Parse({"-", "--dry"});
  ASSERT_TRUE(plain.ok()) << plain.error;
  // Since "-j 0" is refused as an error, a 0 here can only mean that no number of jobs was given.
  EXPECT_EQ(plain.options.jobs, 0);
  // "--dry" is long enough to single out --dry-run, while "--d" is ambiguous.
  EXPECT_TRUE(plain.options.dry_run);
  EXPECT_FALSE(plain.options.force || plain.options.diff || plain.options.follow_symlinks ||
               plain.options.no_wait);
  EXPECT_EQ(plain.options.verbosity, 0);
  // These three can be unset, which keeps "not given" apart from a value that was given.
  EXPECT_FALSE(plain.options.select || plain.options.ignore || plain.options.min_severity);
  EXPECT_EQ(plain.options.paths, std::vector<std::string>{"-"});
}

// An argument is the rest of its word or the next word, whatever that looks
// like; an optional one only ever follows "=".
TEST(ParseOptions, WhereAnOptionsArgumentComesFrom) {
  // "-o" takes "--" as its value, so that word no longer ends the options. "--output-dir=a=b" is
  // split at the first equals sign only. "--color never" leaves "never" as an operand, and after a
  // first "--" a second one is an operand as well.
  const struct {
    std::vector<std::string> args;
    std::string output_dir;
    std::vector<std::string> paths;
  } kCases[] = {
      {{"-oout", "a.prg"}, "out", {"a.prg"}},
      {{"-qo", "out", "a.prg"}, "out", {"a.prg"}},
      {{"-o", "--", "a.prg"}, "--", {"a.prg"}},
      {{"--output", "-q", "a.prg"}, "-q", {"a.prg"}},
      {{"--output-dir=a=b", "a.prg"}, "a=b", {"a.prg"}},
      {{"--color", "never", "a.prg"}, "", {"never", "a.prg"}},
      {{"a.prg", "--", "--", "-"}, "", {"a.prg", "--", "-"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Joined(c.args));
    const ParseResult result = Parse(c.args);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.options.output_dir, c.output_dir);
    EXPECT_EQ(result.options.paths, c.paths);
  }
}

// The man page describes every option under a heading of its own, and
// --help lists each in its two columns within 80.
TEST(ParseOptions, ManPageAndHelpNameEveryOption) {
  // Reads the page from the source tree, whose path the build must define as PRG2ZARVO_SOURCE_DIR.
  std::ifstream page(std::string(PRG2ZARVO_SOURCE_DIR) + "/docs/prg2zarvo.1");
  ASSERT_TRUE(page.is_open());
  std::vector<std::string> headings;
  bool after_tp = false;
  for (std::string line; std::getline(page, line);) {
    // The flag still speaks of the line before, so this must come before it is updated: the line
    // after a ".TP" is a heading, the ".TP" itself is not.
    if (after_tp) headings.push_back(line);
    after_tp = line == ".TP";
  }
  // The man page writes a hyphen as "\-".
  const auto roff = [](std::string_view text) {
    std::string escaped;
    // Both branches must be strings, since one gives two characters and the other one.
    for (const char c : text) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    return escaped;
  };
  const std::string help = HelpText();
  for (const OptionName& option : OptionNames()) {
    const std::string long_name = "--" + std::string(option.long_name);
    SCOPED_TRACE(long_name);
    const auto names_it = [&](const std::string& heading) {
      // When the name is missing, `at` is npos and `end` wraps round to a meaningless value; the
      // test of `at` comes first in `whole`, so heading[end] is not read then.
      const std::size_t at = heading.find(roff(long_name));
      const std::size_t end = at + roff(long_name).size();
      // The character after the name must end it. Otherwise the heading of --report-format would
      // also pass for --report, since there a backslash follows.
      const bool whole =
          at != std::string::npos &&
          (end == heading.size() || std::string(" =[\"").find(heading[end]) != std::string::npos);
      // An option without a letter has '\0' and passes. Otherwise the letter must be followed by a
      // blank, so that a longer word starting with the same letter doesn't count.
      const bool letter =
          option.letter == '\0' ||
          heading.find(roff(std::string("-") + option.letter) + " ") != std::string::npos;
      return whole && letter;
    };
    EXPECT_TRUE(std::any_of(headings.begin(), headings.end(), names_it))
        << "no heading of the man page names it";
    // "  -q, " is six characters long, so an option without a letter is set in by six blanks and
    // the long names line up.
    const std::string term = option.letter != '\0'
                                 ? std::string("  -") + option.letter + ", " + long_name
                                 : "      " + long_name;
    // The newline in front ties the term to the start of a line, so a mention inside another
    // option's text is not enough.
    EXPECT_NE(help.find("\n" + term), std::string::npos);
  }
  // The lines the options make: each option's own and those of its text.
  std::size_t start = 0;
  // Steps through the lines that end in a newline; whatever follows the last newline is not looked
  // at.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = help.substr(start, end - start);
    // rfind with position 0 tests only the start of the line. Lines set in by fewer than two
    // blanks, such as headings, may be longer than 80.
    if (line.rfind("  ", 0) != 0) continue;
    EXPECT_LE(line.size(), 80u) << line;
    // Two blanks at least between the option and its text.
    if (line.rfind("  -", 0) == 0 || line.rfind("      --", 0) == 0) {
      // The first blank after the long name ends the term, so an argument must be attached to the
      // name, not set apart by a blank. For "  -q, --quiet  text" the term ends at 13 and the text
      // starts at 15, which gives the 2 required.
      const std::size_t term_end = line.find(' ', line.find("--"));
      EXPECT_GE(line.find_first_not_of(' ', term_end) - term_end, 2u) << line;
    }
  }
}

// Repeated --select options add up, a list may have a blank after its comma, and "picture-*"
// stands for the four ids that start that way.
TEST(ParseOptions, SelectionGathersEveryTimeItIsGiven) {
  const ParseResult result =
      Parse({"--select", "picture-*", "--select=zap-removed, pack-removed",
             "--ignore=picture-unsplit", "--min-severity", "warning", "-qq", "-v", "a.prg"});
  ASSERT_TRUE(result.ok()) << result.error;
  const Options& o = result.options;
  ASSERT_TRUE(o.select && o.ignore);
  // The ids come out in an order of their own and not as given: pack-removed stands before
  // zap-removed. picture-unsplit stays in this set although it is also ignored, so the parser
  // keeps the two sets apart and doesn't subtract one from the other.
  EXPECT_EQ(RuleIds(*o.select),
            "picture-function,picture-logical,picture-yes-no,picture-unsplit,pack-removed,"
            "zap-removed");
  EXPECT_EQ(RuleIds(*o.ignore), "picture-unsplit");
  EXPECT_EQ(o.min_severity, MinimumSeverity::kWarning);
  // Each letter counts by itself: "-qq" lowers the level by two and "-v" raises it by one.
  EXPECT_EQ(o.verbosity, -1);
  EXPECT_EQ(*Parse({"--select=*", "a.prg"}).options.select, AllRules());
}

// None of these words comes with a file, which for an ordinary conversion is the error "missing
// file operand". --lsp goes further and refuses a file, but it can be combined with --no-config.
TEST(ParseOptions, InformationalActionsNeedNoOperand) {
  EXPECT_EQ(Parse({"--help"}).options.command, Command::kHelp);
  EXPECT_EQ(Parse({"--version"}).options.command, Command::kVersion);
  EXPECT_EQ(Parse({"--list-rules"}).options.command, Command::kListRules);
  EXPECT_EQ(Parse({"--show-config"}).options.command, Command::kShowConfig);
  EXPECT_EQ(Parse({"--lsp"}).options.command, Command::kLanguageServer);
  EXPECT_EQ(Parse({"--lsp", "--no-config"}).options.command, Command::kLanguageServer);
  EXPECT_EQ(Parse({"--lsp", "app"}).error, "'--lsp' takes no file operands");
  // --help wins over a usage problem that comes after it only when parsing
  // got that far: an unknown option is still an error.
  EXPECT_EQ(Parse({"--version", "--help"}).options.command, Command::kHelp);
  EXPECT_FALSE(Parse({"--help", "--bogus"}).ok());
}

// A second parse must not see the first one's options.
TEST(ParseOptions, RepeatedParsesAreIndependent) {
  // Leaves something behind that would show: if the parser kept state between calls, the second
  // result would have verbosity -1 or a.prg among its paths.
  ASSERT_TRUE(Parse({"-q", "a.prg"}).ok());
  const ParseResult second = Parse({"b.prg"});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.options.verbosity, 0);
  EXPECT_EQ(second.options.paths, std::vector<std::string>{"b.prg"});
}

}  // namespace
}  // namespace prg2zarvo
