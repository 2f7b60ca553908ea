#include "batch/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prg2zarvo {
namespace {

ParseResult Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"prg2zarvo"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

TEST(ParseOptions, UsageErrors) {
  const struct {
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
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Joined(c.args));
    const ParseResult result = Parse(c.args);
    EXPECT_EQ(result.error, c.error);
  }
}

TEST(ParseOptions, OptionsAndOperandsInAnyOrder) {
  const ParseResult result =
      Parse({"app", "-j8", "--output-dir=out", "-qfn", "--diff", "--report", "r.SARIF",
             "--report=r.json", "--dos-line-ends", "--expand-abbreviations", "--follow-symlinks",
             "--no-wait", "--", "-q", "@list"});
  ASSERT_TRUE(result.ok()) << result.error;
  const Options& o = result.options;
  EXPECT_EQ(o.command, Command::kConvert);
  EXPECT_EQ(o.paths, (std::vector<std::string>{"app", "-q", "@list"}));
  EXPECT_EQ(o.output_dir, "out");
  EXPECT_EQ(o.jobs, 8);
  EXPECT_EQ(o.verbosity, -1);
  EXPECT_TRUE(o.force && o.dry_run && o.diff && o.dos_line_ends && o.expand_abbreviations &&
              o.follow_symlinks && o.no_wait);
  ASSERT_EQ(o.reports.size(), 2u);
  EXPECT_EQ(o.reports[0].format, ReportFormat::kSarif);
  EXPECT_EQ(o.reports[1].format, ReportFormat::kJson);
  EXPECT_EQ(o.color, ColorWhen::kAuto);

  // A report's format: its name's ending, else --report-format, given before
  // or after it; standard output takes JSON unless told.
  const struct {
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
    args.push_back("a.prg");
    const ParseResult parsed = Parse(args);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::vector<ReportFormat> formats;
    for (const ReportRequest& report : parsed.options.reports) formats.push_back(report.format);
    EXPECT_EQ(formats, c.formats);
  }
  for (const auto& [arg, color] :
       {std::pair{"--color", ColorWhen::kAlways}, std::pair{"--color=always", ColorWhen::kAlways},
        std::pair{"--color=never", ColorWhen::kNever},
        std::pair{"--color=auto", ColorWhen::kAuto}}) {
    EXPECT_EQ(Parse({arg, "a.prg"}).options.color, color) << arg;
  }

  // Defaults; shortened long options.
  const ParseResult plain = Parse({"-", "--dry"});
  ASSERT_TRUE(plain.ok()) << plain.error;
  EXPECT_EQ(plain.options.jobs, 0);
  EXPECT_TRUE(plain.options.dry_run);
  EXPECT_FALSE(plain.options.force || plain.options.diff || plain.options.follow_symlinks ||
               plain.options.no_wait);
  EXPECT_EQ(plain.options.verbosity, 0);
  EXPECT_FALSE(plain.options.select || plain.options.ignore || plain.options.min_severity);
  EXPECT_EQ(plain.options.paths, std::vector<std::string>{"-"});
}

TEST(ParseOptions, SelectionGathersEveryTimeItIsGiven) {
  const ParseResult result =
      Parse({"--select", "picture-*", "--select=zap-removed, pack-removed",
             "--ignore=picture-unsplit", "--min-severity", "warning", "-qq", "-v", "a.prg"});
  ASSERT_TRUE(result.ok()) << result.error;
  const Options& o = result.options;
  ASSERT_TRUE(o.select && o.ignore);
  EXPECT_EQ(RuleIds(*o.select),
            "picture-function,picture-logical,picture-yes-no,picture-unsplit,pack-removed,"
            "zap-removed");
  EXPECT_EQ(RuleIds(*o.ignore), "picture-unsplit");
  EXPECT_EQ(o.min_severity, MinimumSeverity::kWarning);
  EXPECT_EQ(o.verbosity, -1);
  EXPECT_EQ(*Parse({"--select=*", "a.prg"}).options.select, AllRules());
}

TEST(ParseOptions, InformationalActionsNeedNoOperand) {
  EXPECT_EQ(Parse({"--help"}).options.command, Command::kHelp);
  EXPECT_EQ(Parse({"--version"}).options.command, Command::kVersion);
  EXPECT_EQ(Parse({"--list-rules"}).options.command, Command::kListRules);
  EXPECT_EQ(Parse({"--show-config"}).options.command, Command::kShowConfig);
  // --help wins over a usage problem that comes after it only when parsing
  // got that far: an unknown option is still an error.
  EXPECT_EQ(Parse({"--version", "--help"}).options.command, Command::kHelp);
  EXPECT_FALSE(Parse({"--help", "--bogus"}).ok());
}

// getopt keeps global state; a second parse must not see the first one's.
TEST(ParseOptions, RepeatedParsesAreIndependent) {
  ASSERT_TRUE(Parse({"-q", "a.prg"}).ok());
  const ParseResult second = Parse({"b.prg"});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.options.verbosity, 0);
  EXPECT_EQ(second.options.paths, std::vector<std::string>{"b.prg"});
}

}  // namespace
}  // namespace prg2zarvo
