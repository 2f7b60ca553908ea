/*
 * Turns a command line into a ParseResult, and holds the help and version texts. ParseOptions lets
 * getopt_long walk the arguments, storing values and noting flags, then takes what is left as
 * paths, and only then settles the command and checks options against one another, since they may
 * come in any order. The first error ends the parse with its message in `error`, leaving `options`
 * filled only as far as it got. getopt keeps its state in global variables, so two calls must not
 * overlap. The option table also serves the lookups that word the error messages.
 */
#include "batch/options.h"

#include <getopt.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "batch/version.h"

namespace prg2zarvo {

namespace {

// Long options without a short form take values from 256 up.
enum LongOnly {
  // A new option needs a value here, a row in kLongOptions and a case in ParseOptions. The values
  // must stay clear of the character codes, because OptionName tells short options from long ones
  // by them.
  kDiff = 256,
  kReport,
  kReportFormat,
  kColor,
  kHtml,
  kDosLineEnds,
  kExpandAbbreviations,
  kSelect,
  kIgnore,
  kMinSeverity,
  kEncoding,
  kConfig,
  kNoConfig,
  kShowConfig,
  kFollowSymlinks,
  kNoWait,
  kNoMerge,
  kStatus,
  kFailOn,
  kMaxWorkLeft,
  kBaseline,
  kListRules,
  kHelp,
  kVersion,
};

// The third field is null in each row, which makes getopt_long return the fourth. An option with a
// short form has its letter there, so `-j` and `--jobs` reach the same case. The last row has a
// null name, where getopt_long and the loops below stop.
const struct option kLongOptions[] = {
    {"output-dir", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"force", no_argument, nullptr, 'f'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"diff", no_argument, nullptr, kDiff},
    {"report", required_argument, nullptr, kReport},
    {"report-format", required_argument, nullptr, kReportFormat},
    {"color", optional_argument, nullptr, kColor},
    {"html", required_argument, nullptr, kHtml},
    {"dos-line-ends", no_argument, nullptr, kDosLineEnds},
    {"expand-abbreviations", no_argument, nullptr, kExpandAbbreviations},
    {"select", required_argument, nullptr, kSelect},
    {"ignore", required_argument, nullptr, kIgnore},
    {"min-severity", required_argument, nullptr, kMinSeverity},
    {"encoding", required_argument, nullptr, kEncoding},
    {"config", required_argument, nullptr, kConfig},
    {"no-config", no_argument, nullptr, kNoConfig},
    {"show-config", no_argument, nullptr, kShowConfig},
    {"follow-symlinks", no_argument, nullptr, kFollowSymlinks},
    {"no-wait", no_argument, nullptr, kNoWait},
    {"no-merge", no_argument, nullptr, kNoMerge},
    {"status", no_argument, nullptr, kStatus},
    {"fail-on", required_argument, nullptr, kFailOn},
    {"max-work-left", required_argument, nullptr, kMaxWorkLeft},
    {"baseline", required_argument, nullptr, kBaseline},
    {"list-rules", no_argument, nullptr, kListRules},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The leading colon makes getopt return ':' for a missing argument instead of '?', so that
// ParseOptions can word the two errors differently. A colon after a letter means that the option
// takes an argument.
constexpr char kShortOptions[] = ":o:j:qvfn";
// The limit is inclusive: 1024 is accepted and 1025 refused.
constexpr int kMaxJobs = 1024;

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted += text;
  quoted += "'";
  return quoted;
}

// The name of the option in `arg` ("--rep=x" gives "--rep").
std::string LongOptionName(const char* arg) {
  std::string_view name(arg);
  const std::size_t equals = name.find('=');
  if (equals != std::string_view::npos) name = name.substr(0, equals);
  return std::string(name);
}

// Searches by value, so a short option's letter works too: 'j' gives "--jobs". No two rows share a
// value, so the first match is the only one. A value that is not in the table gives "?".
std::string LongName(int value) {
  for (const struct option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == value) return std::string("--") + o->name;
  }
  return "?";
}

// Whether the long option of `value` takes an argument.
bool TakesArgument(int value) {
  for (const struct option* o = kLongOptions; o->name != nullptr; ++o) {
    // An optional argument counts as well: the value of `--color` gives true, that of `--quiet`
    // false.
    if (o->val == value) return o->has_arg != no_argument;
  }
  return false;
}

std::string OptionName(int value) {
  // Values below 256 are the letters of short options: 'j' gives "-j" here, where LongName would
  // give "--jobs".
  if (value < 256) return std::string("-") + static_cast<char>(value);
  return LongName(value);
}

// Tells whether `long_name`, given with its two dashes, is the start of more than one option's
// name. "--no" fits no-config, no-wait and no-merge and is ambiguous; "--st" fits only status and
// is not. getopt_long reports ambiguous and unknown names alike, so the error message needs this
// second look at the table.
bool IsAmbiguous(std::string_view long_name) {
  // With nothing after the dashes the prefix would be empty and match each row.
  if (long_name.size() < 3) return false;
  const std::string_view prefix = long_name.substr(2);
  int matches = 0;
  for (const struct option* o = kLongOptions; o->name != nullptr; ++o) {
    const std::string_view name(o->name);
    // An exact name is not ambiguous even when a longer one starts with it, as "report" does with
    // "report-format".
    if (name == prefix) return false;
    if (name.substr(0, prefix.size()) == prefix) ++matches;
  }
  return matches > 1;
}

// Only `text` is folded to lower case, so `suffix` must be given in lower case. Just the ASCII
// letters are folded, which keeps the result independent of the locale.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// A count of lines, from 0: none when `text` is not one.
std::optional<long> ParseWorkLeft(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Empty text has to be refused by itself: strtol gives 0 for it with `end` at the terminator,
  // which would pass as a valid count of 0. Text such as "12x" leaves `end` at the 'x'. An
  // overflow comes back as LONG_MAX, so that number is refused even when it is written out; one
  // too low comes back negative.
  if (*text == '\0' || *end != '\0' || value < 0 || value == LONG_MAX) return std::nullopt;
  return value;
}

}  // namespace

// An argument is checked in its own case as soon as it is read, while rules that involve several
// options wait until the loop is over. When an option that takes a single value is repeated, the
// last one given wins.
ParseResult ParseOptions(int argc, const char* const* argv) {
  ParseResult result;
  Options& options = result.options;

  // getopt_long permutes its argument vector, so it works on copies.
  std::vector<std::string> copies(argv, argv + argc);
  // These pointers lead into the strings of `copies`, which must therefore not grow or be changed
  // in size while `args` is in use.
  std::vector<char*> args;
  for (std::string& copy : copies) args.push_back(copy.data());
  // Ends the vector as a real argv ends, with a null pointer after the last argument.
  args.push_back(nullptr);

  bool help = false;
  bool version = false;
  std::optional<ReportFormat> report_format;
  bool list_rules = false;
  bool show_config = false;
  bool status = false;
  optind = 0;  // a full re-initialisation of getopt's state
  // Keeps getopt from printing messages of its own; errors are reported through `result.error`
  // alone.
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, args.data(), kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'o':
        // `-o ""` and `--output-dir=` do give an argument, though an empty one, so getopt does not
        // report it as missing and it has to be caught here.
        if (*optarg == '\0') {
          result.error = "option '-o' requires a directory name";
          return result;
        }
        options.output_dir = optarg;
        break;
      case 'j': {
        char* end = nullptr;
        // A number out of range comes back as LONG_MIN or LONG_MAX, past the limits.
        const long jobs = std::strtol(optarg, &end, 10);
        // The check of `end` refuses trailing text: "4x" stops at the 'x'. "0" and "-2" fail the
        // lower limit.
        if (*optarg == '\0' || *end != '\0' || jobs < 1 || jobs > kMaxJobs) {
          result.error = "invalid number of jobs: " + Quoted(optarg);
          return result;
        }
        options.jobs = static_cast<int>(jobs);
        break;
      }
      case 'q':
        // Each -q takes one off and each -v adds one, so `-qq` lowers the level by two and `-q -v`
        // leaves it as it was.
        --options.verbosity;
        break;
      case 'v':
        ++options.verbosity;
        break;
      case 'f':
        options.force = true;
        break;
      case 'n':
        options.dry_run = true;
        break;
      case kDiff:
        options.diff = true;
        break;
      case kReport:
        if (*optarg == '\0') {
          result.error = "option '--report' requires a file name";
          return result;
        }
        // The format is only a placeholder. --report-format may still follow, so the loop over the
        // reports after the parse sets the real one.
        options.reports.push_back({optarg, ReportFormat::kJson});
        break;
      case kReportFormat:
        if (std::strcmp(optarg, "json") == 0) {
          report_format = ReportFormat::kJson;
        } else if (std::strcmp(optarg, "sarif") == 0) {
          report_format = ReportFormat::kSarif;
        } else {
          result.error = "invalid report format " + Quoted(optarg) + " (json or sarif)";
          return result;
        }
        break;
      case kColor:
        // getopt accepts an optional argument only when it is joined with '='. Plain `--color`
        // leaves `optarg` null and means always, and in `--color never` the word "never" is taken
        // as a path.
        if (optarg == nullptr || std::strcmp(optarg, "always") == 0) {
          options.color = ColorWhen::kAlways;
        } else if (std::strcmp(optarg, "auto") == 0) {
          options.color = ColorWhen::kAuto;
        } else if (std::strcmp(optarg, "never") == 0) {
          options.color = ColorWhen::kNever;
        } else {
          result.error =
              "invalid argument " + Quoted(optarg) + " for '--color' (auto, always or never)";
          return result;
        }
        break;
      case kHtml:
        if (*optarg == '\0') {
          result.error = "option '--html' requires a directory name";
          return result;
        }
        options.html_dir = optarg;
        break;
      case kDosLineEnds:
        options.dos_line_ends = true;
        break;
      case kExpandAbbreviations:
        options.expand_abbreviations = true;
        break;
      case kSelect:
      case kIgnore: {
        // Both options work alike on their own set. The set is created at the first use, so an
        // option that was not given stays distinct from one that was, and a repeated option adds
        // its patterns to those already there.
        std::optional<RuleSet>& rules = c == kSelect ? options.select : options.ignore;
        if (!rules) rules.emplace();
        const std::string error = AddRulePatterns(optarg, *rules);
        if (!error.empty()) {
          // LongName gives back the name of whichever of the two options led here.
          result.error = LongName(c) + ": " + error;
          return result;
        }
        break;
      }
      case kMinSeverity:
        // The result goes straight into the option: an empty one means that the text is no
        // severity, and the parse then ends with an error.
        options.min_severity = ParseMinimumSeverity(optarg);
        if (!options.min_severity) {
          result.error = "invalid severity " + Quoted(optarg) + " (note, warning or error)";
          return result;
        }
        break;
      case kEncoding:
        if (*optarg == '\0') {
          result.error = "option '--encoding' requires a code page name";
          return result;
        }
        options.encoding = optarg;
        break;
      case kConfig:
        if (*optarg == '\0') {
          result.error = "option '--config' requires a file name";
          return result;
        }
        options.config_file = optarg;
        break;
      case kNoConfig:
        options.no_config = true;
        break;
      case kShowConfig:
        show_config = true;
        break;
      case kFollowSymlinks:
        options.follow_symlinks = true;
        break;
      case kNoWait:
        options.no_wait = true;
        break;
      case kNoMerge:
        options.no_merge = true;
        break;
      case kStatus:
        status = true;
        break;
      case kFailOn:
        // Takes the same level names as --min-severity but is stored apart, so each of the two can
        // be set without the other.
        options.fail_on = ParseMinimumSeverity(optarg);
        if (!options.fail_on) {
          result.error = "invalid severity " + Quoted(optarg) + " (note, warning or error)";
          return result;
        }
        break;
      case kMaxWorkLeft:
        options.max_work_left = ParseWorkLeft(optarg);
        // This tests whether there is a value, not whether it is zero: `--max-work-left=0` is
        // valid.
        if (!options.max_work_left) {
          result.error = "invalid number of lines left: " + Quoted(optarg);
          return result;
        }
        break;
      case kBaseline:
        if (*optarg == '\0') {
          result.error = "option '--baseline' requires a file name";
          return result;
        }
        options.baseline = optarg;
        break;
      case kListRules:
        list_rules = true;
        break;
      case kHelp:
        help = true;
        break;
      case kVersion:
        version = true;
        break;
      case ':': {
        // getopt has already stepped over the option that lacks its argument, so that option is
        // the element just before `optind`. Its dashes show which form was typed, which `optopt`
        // cannot tell: it is 'j' for both `-j` and `--jobs`.
        const char* arg = args[static_cast<std::size_t>(optind) - 1];
        const bool long_option = arg != nullptr && std::strncmp(arg, "--", 2) == 0;
        // The BSD getopt_long of other C libraries reports an argument given
        // to an option that takes none here, as a missing one.
        if (long_option && optopt != 0 && std::strchr(arg, '=') != nullptr &&
            !TakesArgument(optopt)) {
          result.error = "option " + Quoted(LongName(optopt)) + " doesn't allow an argument";
          return result;
        }
        // A long option is named in full even when it was shortened: `--job` at the end of the
        // line gives "option '--jobs' requires an argument", while `-j` there is named as '-j'.
        result.error = "option " + Quoted(long_option ? LongName(optopt) : OptionName(optopt)) +
                       " requires an argument";
        return result;
      }
      default: {  // '?'
        const char* arg = args[static_cast<std::size_t>(optind) - 1];
        const bool long_option = arg != nullptr && std::strncmp(arg, "--", 2) == 0;
        if (long_option && optopt != 0) {
          result.error = "option " + Quoted(LongName(optopt)) + " doesn't allow an argument";
        } else if (optopt != 0) {
          result.error = "unknown option " + Quoted(OptionName(optopt));
        } else {
          // `optopt` is 0 when getopt_long could not settle on one long option, so the name has to
          // come from the argument itself. For `--rep=x` that is "--rep", which starts both
          // "report" and "report-format" and so is called ambiguous.
          const std::string name = LongOptionName(arg);
          result.error =
              (IsAmbiguous(name) ? "ambiguous option " : "unknown option ") + Quoted(name);
        }
        return result;
      }
    }
  }
  // By default GNU getopt moves the operands behind the options, so they start at `optind`: `a.prg
  // -q b.prg` becomes `-q a.prg b.prg`, with `optind` at 2 because the program's name is at 0. A
  // lone "-" counts as an operand and arrives here too.
  for (int i = optind; i < argc; ++i) options.paths.emplace_back(args[static_cast<std::size_t>(i)]);

  // --help and --version win over everything else, as in GNU programs.
  if (help) {
    // An error inside the loop has returned before this point, so a bad option is still reported
    // when --help is given with it. With both --help and --version, help is chosen.
    options.command = Command::kHelp;
    return result;
  }
  if (version) {
    options.command = Command::kVersion;
    return result;
  }
  // Stands ahead of the checks below, so listing the rules needs no path and ignores a clash
  // between --config and --no-config.
  if (list_rules) {
    options.command = Command::kListRules;
    return result;
  }
  if (!options.config_file.empty() && options.no_config) {
    result.error = "--config and --no-config cannot be used together";
    return result;
  }
  // Comes after the check of --config against --no-config, which matters to the settings shown,
  // but before the check for paths, because this command may be given none. The reports are not
  // looked at, and their formats stay placeholders.
  if (show_config) {
    options.command = Command::kShowConfig;
    return result;
  }
  if (options.paths.empty()) {
    result.error = "missing file operand";
    return result;
  }
  // Unlike the commands above, this one does not return: it needs paths, and the checks on
  // standard input, reports and standard output hold for it as well.
  if (status) options.command = Command::kStatus;
  int standard_input = 0;
  for (const std::string& path : options.paths) {
    // Both forms read standard input, one as a program and the other as a list of paths, and it
    // can be read through only once. `- @-` counts 2 and is refused below, as is `- -`.
    if (path == "-" || path == "@-") ++standard_input;
    if (path == "@") {
      result.error = "missing file name after '@'";
      return result;
    }
  }
  if (standard_input > 1) {
    result.error = "standard input ('-' or '@-') can be named only once";
    return result;
  }
  int reports_to_standard_output = 0;
  // Taken by reference, because the loop replaces the placeholder formats. A report to standard
  // output follows --report-format, or else is JSON. For a file a known ending wins over
  // --report-format: `--report=out.json --report-format=sarif` still writes JSON. The option
  // decides for other names, and without it they are an error.
  for (ReportRequest& report : options.reports) {
    if (report.path == kStandardOutputReport) {
      ++reports_to_standard_output;
      report.format = report_format.value_or(ReportFormat::kJson);
    } else if (EndsWithNoCase(report.path, ".json")) {
      report.format = ReportFormat::kJson;
    } else if (EndsWithNoCase(report.path, ".sarif")) {
      report.format = ReportFormat::kSarif;
    } else if (report_format) {
      report.format = *report_format;
    } else {
      result.error = "report file " + Quoted(report.path) +
                     " must end in .json or .sarif (or give --report-format)";
      return result;
    }
  }
  // Standard output takes one stream of bytes: a conversion, a diff or a report.
  const bool converts_to_standard_output =
      std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end();
  // Each report to standard output counts separately, so `--report=- --report=-` makes 2 and is
  // refused, as `- --diff` is. "@-" does not count, since it only reads a list of paths.
  const int standard_output_users =
      (converts_to_standard_output ? 1 : 0) + (options.diff ? 1 : 0) + reports_to_standard_output;
  if (standard_output_users > 1) {
    // The first message is used whenever '-' and --diff are both present, even with a report as a
    // third user; the second covers the other combinations.
    result.error = converts_to_standard_output && options.diff
                       ? "'-' writes the conversion to standard output and cannot be used with "
                         "--diff"
                       : "standard output can take only one of the conversion of '-', --diff "
                         "and a '--report -'";
    return result;
  }
  return result;
}

// Nothing ties this text to kLongOptions or to the checks in ParseOptions, so a change to an
// option, its accepted values or its default has to be made here by hand too. The adjacent
// literals are joined into one string, so each line needs its own "\n", and the columns are
// aligned with spaces.
std::string HelpText() {
  return "Usage: prg2zarvo [OPTION]... PATH...\n"
         "Convert dBASE III / Clipper program files (NAME.prg) into Zarvo program files\n"
         "(NAME.pgm), and report on standard error what is left to finish by hand.\n"
         "Without arguments, prg2zarvo asks for one program's name interactively.\n"
         "\n"
         "Each PATH is a program file, a directory searched recursively for *.prg in any\n"
         "letter case, @FILE to read more paths from FILE (one a line; @- reads them from\n"
         "standard input), or - to convert standard input to standard output.\n"
         "NAME.prg becomes NAME.pgm beside it (NAME.PRG becomes NAME.PGM).\n"
         "\n"
         "  -o, --output-dir=DIR  write the outputs under DIR as cp -r copies: DIR/app/...\n"
         "                          for a directory operand .../app, DIR/NAME.pgm for a\n"
         "                          file operand\n"
         "  -f, --force           overwrite outputs that were changed since prg2zarvo\n"
         "                          wrote them, or that it did not write (what they held\n"
         "                          is kept beside them as NAME.pgm.~N~)\n"
         "      --no-merge        do not merge hand edits with the new conversion of a\n"
         "                          changed source: leave such outputs as they are\n"
         "      --status          convert nothing and write nothing: list the open work\n"
         "                          items (warning lines, placeholders, lines warned\n"
         "                          about) at their lines of the outputs, then each\n"
         "                          output's state and the work left\n"
         "      --fail-on=LEVEL   exit with status 1 when a diagnostic (with --status, an\n"
         "                          open item) of LEVEL or worse is reported: note,\n"
         "                          warning or error (the default)\n"
         "      --max-work-left=N  exit with status 1 when more than N open items are\n"
         "                          left in the outputs\n"
         "      --baseline=REPORT  with a JSON report of an earlier run, exit with status\n"
         "                          1 only for open items it does not hold open: new\n"
         "                          ones and reopened ones (of --fail-on's LEVEL or worse,\n"
         "                          when given)\n"
         "  -n, --dry-run         convert and report, but write no output (reports and\n"
         "                          the --html site are still written)\n"
         "      --diff            print a unified diff in git's form from each source to\n"
         "                          its conversion (patch -p1 or git apply makes the\n"
         "                          outputs from it)\n"
         "      --report=FILE     write the diagnostics to FILE: FILE.json, or FILE.sarif\n"
         "                          for SARIF 2.1.0; - writes them to standard output\n"
         "      --report-format=FORMAT  json or sarif: the format of a report to standard\n"
         "                          output (default json) or to a FILE of another name\n"
         "      --html=DIR        write a review site to DIR: index.html with the folders\n"
         "                          and files by manual work left, a page per rule with\n"
         "                          its occurrences, and one per file showing each source\n"
         "                          line beside its conversion\n"
         "      --dos-line-ends   read every file by the DOS line rules, also files that\n"
         "                          hold no carriage return\n"
         "      --expand-abbreviations  write command keywords shortened to four letters\n"
         "                          (SELE 2, REST SCRE) in full before translating them\n"
         "      --follow-symlinks convert what symbolic links named like program files\n"
         "                          point to when searching a directory (by default they\n"
         "                          are skipped; operands are always followed)\n"
         "      --no-wait         fail at once when another prg2zarvo run is converting\n"
         "                          into the same output directory, instead of waiting\n"
         "  -j, --jobs=N          convert N files at once (default: one per core)\n"
         "      --select=RULES    report only the diagnostics of RULES: rule ids, comma-\n"
         "                          separated, a trailing * taking every id that starts\n"
         "                          so (picture-*); may be given again to add more\n"
         "      --ignore=RULES    report none of the diagnostics of RULES (as above)\n"
         "      --min-severity=LEVEL  report no diagnostic less severe than LEVEL: note\n"
         "                          (the default), warning or error\n"
         "      --encoding=NAME   show program text in diagnostics, reports and the review\n"
         "                          site decoded from code page NAME (cp437, cp850, cp866,\n"
         "                          cp1252, iso-8859-1, utf-8, ...); without it a file in\n"
         "                          UTF-8 is shown as such, any other in cp437\n"
         "  -q, --quiet           show only warnings and errors on standard error, and no\n"
         "                          progress line; -qq only errors, and no summary\n"
         "  -v, --verbose         show each file's note about its line ends, not only\n"
         "                          how many files had one\n"
         "      --config=FILE     read the settings from FILE, not from the prg2zarvo.toml\n"
         "                          found in or above the directory of each PATH\n"
         "      --no-config       read no configuration file\n"
         "      --show-config     print the settings in force for the PATHs (default: .)\n"
         "                          and where each came from, and exit\n"
         "      --color[=WHEN]    colour severities and rule ids: auto (on a terminal,\n"
         "                          unless NO_COLOR is set; the default), always, never\n"
         "      --list-rules      list the rule ids of the diagnostics and exit\n"
         "      --help            display this help and exit\n"
         "      --version         output version information and exit\n"
         "\n"
         "Diagnostics have the form PATH:LINE:COLUMN: SEVERITY: MESSAGE [RULE-ID].\n"
         "--select, --ignore and --min-severity apply to standard error, the reports, the\n"
         "review site and the summary's counts alike, -q and -v to standard error only;\n"
         "the outputs never depend on any of them.\n"
         "\n"
         "The settings a project keeps (select, ignore, min-severity, expand-abbreviations,\n"
         "dos-line-ends, encoding, output-dir, jobs, fail-on, max-work-left, and per-path\n"
         "tables of the first six) may be written in a prg2zarvo.toml beside the sources\n"
         "or above them; options given on the command line win over it.\n"
         "An output edited by hand is kept while its source does not change; when it\n"
         "does, the new conversion is merged into the edits (conflicts are marked as git\n"
         "marks them), and the edited text is kept beside it as NAME.pgm.~N~ first.\n"
         "prg2zarvo keeps its state (a manifest and the text it generated for each output)\n"
         "in a .prg2zarvo folder in each output directory.\n"
         "Exit status: 0 if every file was converted, 1 if some file failed, was not\n"
         "overwritten or holds a merge conflict (or --fail-on or --max-work-left says\n"
         "so), 2 for bad usage.\n";
}

// The first piece is made a std::string so that `+` can join the rest. The text ends with its own
// newline, as the help text does.
std::string VersionText() { return std::string("prg2zarvo ") + PRG2ZARVO_VERSION + "\n"; }

}  // namespace prg2zarvo
