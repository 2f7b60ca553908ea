/*
 * Turns the command line into an Options value or a usage error, and builds the help text from the
 * same option table. ParseOptions walks the words once and hands each option to ParseLong or
 * ParseShort, which look up its entry in the table and call that entry's setter on one shared
 * Parsed. Settle runs after the last word, because the command, the report formats and the clashes
 * between options depend on options that may stand in any order. Errors travel as strings, ""
 * meaning success, and the first one ends the parse. HelpText and OptionNames read the same table,
 * so a new entry is parsed, listed and described without further changes.
 */
#include "batch/config/options.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "batch/config/file_settings.h"
#include "batch/core/name_quoting.h"
#include "batch/core/version.h"

namespace prg2zarvo {

namespace {

// The largest N that --jobs takes: 1024 passes, 1025 is a usage error. The limit also keeps the
// later cast from long to int exact.
constexpr int kMaxJobs = 1024;

std::string Quoted(std::string_view text) { return QuotedValue(text); }

// Only `text` is lowered, so `suffix` must be given in lower case: "OUT.JSON" ends with ".json",
// but nothing ends with ".JSON". The length test comes first because the subtraction below it
// would wrap around for a shorter text. Only the letters A to Z are folded.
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
  // strtol leaves `end` at the first character it did not read, so "12x" is refused at its "x". An
  // empty text also leaves `end` at a '\0', hence the separate test of `*text`. A number too large
  // comes back as LONG_MAX, which is refused as a value for that reason.
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 0 || value == LONG_MAX) return std::nullopt;
  return value;
}

// What the options read so far say: the options themselves, and what
// decides the command and the reports' format once all are read.
struct Parsed {
  // The flags that pick a command are kept beside the options, not turned into a command at once:
  // which of them wins is fixed by Settle's order of tests, not by their order on the command
  // line.
  Options options;
  bool help = false;
  bool version = false;
  bool list_rules = false;
  bool language_server = false;
  bool show_config = false;
  bool status = false;
  // Unset when --report-format was not given. Settle needs the difference: a report file with
  // another ending is an error when this is unset, but is written as JSON when "json" was asked
  // for.
  std::optional<ReportFormat> report_format;
};

// Whether an option takes a value. A required one may stand in the next word; an optional one is
// read only after "=", so in "--color auto" the word "auto" is an operand.
enum class Argument { kNone, kRequired, kOptional };

// Sets what an option says, from its argument (null for an option that
// takes none, and for an optional one not given); returns the usage error,
// or "".
using Setter = std::string (*)(const char* value, Parsed* parsed);

// One row of the option table, read by the parser and by the help alike. The order of the fields
// is that of the initializers in the table.
struct OptionEntry {
  const char* name;  // the long name, without "--"
  char letter;       // the short form; '\0' for none
  Argument argument;
  const char* value_name;  // the argument as --help names it
  // Its lines in --help, without their indent.
  const char* help;
  // A plain function pointer, so the lambdas in the table can capture nothing and reach the
  // options only through `parsed`.
  Setter set;
};

// Every option, in the order --help lists them.
const OptionEntry kOptionTable[] = {
    {"output-dir", 'o', Argument::kRequired, "DIR",
     "write the outputs under DIR as cp -r copies: DIR/app/...\n"
     "for a directory operand .../app, DIR/NAME.pgm for a\n"
     "file operand",
     [](const char* value, Parsed* parsed) -> std::string {
       // The parser only makes sure that an argument is there, not that it holds text:
       // "--output-dir=" arrives here as an empty string.
       if (*value == '\0') return "option '-o' requires a directory name";
       parsed->options.output_dir = value;
       return "";
     }},
    {"force", 'f', Argument::kNone, "",
     "overwrite outputs that were changed since prg2zarvo\n"
     "wrote them, or that it did not write (what they held\n"
     "is kept beside them as NAME.pgm.~N~)",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.force = true;
       return "";
     }},
    {"no-merge", '\0', Argument::kNone, "",
     "do not merge hand edits with the new conversion of a\n"
     "changed source: leave such outputs as they are",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.no_merge = true;
       return "";
     }},
    {"conflict-style", '\0', Argument::kRequired, "STYLE",
     "merge (the default: a conflict shows the edited\n"
     "lines and the converted ones) or diff3 (the base's\n"
     "lines too, between ||||||| and =======, as git's)",
     [](const char* value, Parsed* parsed) -> std::string {
       // The parsed value is stored first and then tested, since being unset is how the parser
       // reports a bad text. After a failure the option is left unset, and the parse ends there.
       parsed->options.conflict_style = ParseConflictStyle(value);
       if (!parsed->options.conflict_style) {
         return "invalid conflict style " + Quoted(value) + " (merge or diff3)";
       }
       return "";
     }},
    {"accept-settings", '\0', Argument::kNone, "",
     "convert also the outputs that were made with other\n"
     "settings that change an output's bytes (expand-\n"
     "abbreviations, dos-line-ends, tab-indent), which a run\n"
     "otherwise leaves as they are, with this run's",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.accept_settings = true;
       return "";
     }},
    {"status", '\0', Argument::kNone, "",
     "convert nothing and write nothing: list the open work\n"
     "items (warning lines, placeholders, lines warned\n"
     "about) at their lines of the outputs, then each\n"
     "output's state and the work left",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->status = true;
       return "";
     }},
    {"fail-on", '\0', Argument::kRequired, "LEVEL",
     "exit with status 1 when a diagnostic (with --status, an\n"
     "open item) of LEVEL or worse is reported: note,\n"
     "warning or error (the default)",
     [](const char* value, Parsed* parsed) -> std::string {
       parsed->options.fail_on = ParseMinimumSeverity(value);
       if (!parsed->options.fail_on) {
         return "invalid severity " + Quoted(value) + " (note, warning or error)";
       }
       return "";
     }},
    {"max-work-left", '\0', Argument::kRequired, "N",
     "exit with status 1 when more than N open items are\n"
     "left in the outputs",
     [](const char* value, Parsed* parsed) -> std::string {
       // Being an optional, the limit can be 0, which allows no open item at all and differs from
       // no limit given.
       parsed->options.max_work_left = ParseWorkLeft(value);
       if (!parsed->options.max_work_left) return "invalid number of lines left: " + Quoted(value);
       return "";
     }},
    {"baseline", '\0', Argument::kRequired, "REPORT",
     "with a JSON report of an earlier run, exit with status\n"
     "1 only for open items it does not hold open: new\n"
     "ones and reopened ones (of --fail-on's LEVEL or worse,\n"
     "when given)",
     [](const char* value, Parsed* parsed) -> std::string {
       if (*value == '\0') return "option '--baseline' requires a file name";
       parsed->options.baseline = value;
       return "";
     }},
    {"dry-run", 'n', Argument::kNone, "",
     "convert and report, but write no output (reports and\n"
     "the --html site are still written)",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.dry_run = true;
       return "";
     }},
    {"diff", '\0', Argument::kNone, "",
     "print a unified diff in git's form from each source to\n"
     "its conversion (patch -p1 or git apply makes the\n"
     "outputs from it)",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.diff = true;
       return "";
     }},
    {"report", '\0', Argument::kRequired, "FILE",
     "write the diagnostics to FILE: FILE.json, or FILE.sarif\n"
     "for SARIF 2.1.0; - writes them to standard output",
     [](const char* value, Parsed* parsed) -> std::string {
       if (*value == '\0') return "option '--report' requires a file name";
       // JSON is only a placeholder: --report-format may still follow, so Settle chooses the
       // format once every word is read. Each --report adds a request, so several reports can be
       // written in one run.
       parsed->options.reports.push_back({value, ReportFormat::kJson});
       return "";
     }},
    {"report-format", '\0', Argument::kRequired, "FORMAT",
     "json or sarif: the format of a report to standard\n"
     "output (default json) or to a FILE of another name",
     [](const char* value, Parsed* parsed) -> std::string {
       if (std::strcmp(value, "json") == 0) {
         // One format serves every report that needs it, and a later --report-format replaces an
         // earlier one.
         parsed->report_format = ReportFormat::kJson;
       } else if (std::strcmp(value, "sarif") == 0) {
         parsed->report_format = ReportFormat::kSarif;
       } else {
         return "invalid report format " + Quoted(value) + " (json or sarif)";
       }
       return "";
     }},
    {"html", '\0', Argument::kRequired, "DIR",
     "write a review site to DIR: index.html with the folders\n"
     "and files by manual work left, a page per rule with\n"
     "its occurrences, and one per file showing each source\n"
     "line beside its conversion",
     [](const char* value, Parsed* parsed) -> std::string {
       if (*value == '\0') return "option '--html' requires a directory name";
       parsed->options.html_dir = value;
       return "";
     }},
    {"dos-line-ends", '\0', Argument::kNone, "",
     "read every file by the DOS line rules, also files that\n"
     "hold no carriage return",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.dos_line_ends = true;
       return "";
     }},
    {"expand-abbreviations", '\0', Argument::kNone, "",
     "write command keywords shortened to four letters\n"
     "(SELE 2, REST SCRE) in full before translating them",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.expand_abbreviations = true;
       return "";
     }},
    {"tab-indent", '\0', Argument::kRequired, "WHAT",
     "keep (the default: a statement behind a tab passes\n"
     "through, with a warning) or translate: leading tabs\n"
     "and blanks are the indent, written back as they stood",
     [](const char* value, Parsed* parsed) -> std::string {
       parsed->options.tab_indent = ParseTabIndent(value);
       if (!parsed->options.tab_indent) {
         return "invalid tab indent " + Quoted(value) + " (keep or translate)";
       }
       return "";
     }},
    {"follow-symlinks", '\0', Argument::kNone, "",
     "convert what symbolic links named like program files\n"
     "point to when searching a directory (by default they\n"
     "are skipped; operands are always followed)",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.follow_symlinks = true;
       return "";
     }},
    {"no-wait", '\0', Argument::kNone, "",
     "fail at once when another prg2zarvo run is converting\n"
     "into the same output directory, instead of waiting",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.no_wait = true;
       return "";
     }},
    {"jobs", 'j', Argument::kRequired, "N", "convert N files at once (default: one per core)",
     [](const char* value, Parsed* parsed) -> std::string {
       char* end = nullptr;
       // A number out of range comes back as LONG_MIN or LONG_MAX, past the limits.
       const long jobs = std::strtol(value, &end, 10);
       if (*value == '\0' || *end != '\0' || jobs < 1 || jobs > kMaxJobs) {
         return "invalid number of jobs: " + Quoted(value);
       }
       // Cannot lose anything: the value is between 1 and kMaxJobs here.
       parsed->options.jobs = static_cast<int>(jobs);
       return "";
     }},
    {"select", '\0', Argument::kRequired, "RULES",
     "report only the diagnostics of RULES: rule ids, comma-\n"
     "separated, a trailing * taking every id that starts\n"
     "so (picture-*); may be given again to add more",
     [](const char* value, Parsed* parsed) -> std::string {
       std::optional<RuleSet>& rules = parsed->options.select;
       // The set is made at the first --select and kept for later ones, so "--select a --select b"
       // holds the rules of both. Emplacing it each time would drop the earlier rules.
       if (!rules) rules.emplace();
       const std::string error = AddRulePatterns(value, *rules);
       // The error from the patterns does not say which option they came from, so the name is put
       // before it. An empty error must stay empty, as any text here counts as a failure.
       return error.empty() ? error : "--select: " + error;
     }},
    {"ignore", '\0', Argument::kRequired, "RULES",
     "report none of the diagnostics of RULES (as above)",
     [](const char* value, Parsed* parsed) -> std::string {
       std::optional<RuleSet>& rules = parsed->options.ignore;
       if (!rules) rules.emplace();
       const std::string error = AddRulePatterns(value, *rules);
       return error.empty() ? error : "--ignore: " + error;
     }},
    {"min-severity", '\0', Argument::kRequired, "LEVEL",
     "report no diagnostic less severe than LEVEL: note\n"
     "(the default), warning or error",
     [](const char* value, Parsed* parsed) -> std::string {
       parsed->options.min_severity = ParseMinimumSeverity(value);
       if (!parsed->options.min_severity) {
         return "invalid severity " + Quoted(value) + " (note, warning or error)";
       }
       return "";
     }},
    {"encoding", '\0', Argument::kRequired, "NAME",
     "show program text in diagnostics, reports and the review\n"
     "site decoded from code page NAME (cp437, cp850, cp866,\n"
     "cp1252, iso-8859-1, utf-8, ...); without it a file in\n"
     "UTF-8 is shown as such, any other in cp437; an output\n"
     "re-saved in UTF-8 is merged from it",
     [](const char* value, Parsed* parsed) -> std::string {
       if (*value == '\0') return "option '--encoding' requires a code page name";
       parsed->options.encoding = value;
       return "";
     }},
    {"quiet", 'q', Argument::kNone, "",
     "show only warnings and errors on standard error, and no\n"
     "progress line; -qq only errors, and no summary",
     [](const char*, Parsed* parsed) -> std::string {
       // A counter, not a flag: "-qq" lowers it by two, and "-q -v" leaves it where it started.
       --parsed->options.verbosity;
       return "";
     }},
    {"verbose", 'v', Argument::kNone, "",
     "show each file's note about its line ends, not only\n"
     "how many files had one",
     [](const char*, Parsed* parsed) -> std::string {
       ++parsed->options.verbosity;
       return "";
     }},
    {"config", '\0', Argument::kRequired, "FILE",
     "read the settings from FILE, not from the prg2zarvo.toml\n"
     "found in or above the directory of each PATH",
     [](const char* value, Parsed* parsed) -> std::string {
       // Settle takes an empty `config_file` as the option not given, so an empty name let through
       // here would slip past its test against --no-config.
       if (*value == '\0') return "option '--config' requires a file name";
       parsed->options.config_file = value;
       return "";
     }},
    {"no-config", '\0', Argument::kNone, "", "read no configuration file",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->options.no_config = true;
       return "";
     }},
    {"exclude", '\0', Argument::kRequired, "GLOB",
     "convert no program file found in a directory PATH whose\n"
     "path matches GLOB (as per-path globs match)",
     [](const char* value, Parsed* parsed) -> std::string {
       if (*value == '\0') return "option '--exclude' requires a glob";
       parsed->options.exclude.push_back(value);
       return "";
     }},
    {"show-config", '\0', Argument::kNone, "",
     "print the settings in force for the PATHs (default: .)\n"
     "and where each came from, and exit",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->show_config = true;
       return "";
     }},
    {"color", '\0', Argument::kOptional, "WHEN",
     "colour severities and rule ids: auto (on a terminal,\n"
     "unless NO_COLOR is set; the default), always, never",
     [](const char* value, Parsed* parsed) -> std::string {
       // A bare "--color" arrives as null and means always. The null test must come first, since
       // strcmp may not be given a null pointer.
       if (value == nullptr || std::strcmp(value, "always") == 0) {
         parsed->options.color = ColorWhen::kAlways;
       } else if (std::strcmp(value, "auto") == 0) {
         parsed->options.color = ColorWhen::kAuto;
       } else if (std::strcmp(value, "never") == 0) {
         parsed->options.color = ColorWhen::kNever;
       } else {
         return "invalid argument " + Quoted(value) + " for '--color' (auto, always or never)";
       }
       return "";
     }},
    {"list-rules", '\0', Argument::kNone, "", "list the rule ids of the diagnostics and exit",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->list_rules = true;
       return "";
     }},
    {"lsp", '\0', Argument::kNone, "",
     "serve the Language Server Protocol on standard input\n"
     "and output for an editor: the conversion's diagnostics\n"
     "and fixes in sources, the work left in outputs",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->language_server = true;
       return "";
     }},
    {"help", '\0', Argument::kNone, "", "display this help and exit",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->help = true;
       return "";
     }},
    {"version", '\0', Argument::kNone, "", "output version information and exit",
     [](const char*, Parsed* parsed) -> std::string {
       parsed->version = true;
       return "";
     }},
};

// The option whose long name is NAME, or failing that the one it is the
// only prefix of; null with `*error` set when there is none or more than
// one.
const OptionEntry* FindLong(std::string_view name, std::string* error) {
  // Holds the latest entry that `name` is a prefix of; it is the answer only if the count ends at
  // one.
  const OptionEntry* found = nullptr;
  int prefixed = 0;
  for (const OptionEntry& entry : kOptionTable) {
    const std::string_view long_name(entry.name);
    // A full name wins at once, even when it also begins another: "--report" is found although
    // "report-format" starts with it. Without this, such an option could not be given at all.
    if (long_name == name) return &entry;
    // substr stops at the end of the entry's name, so a `name` longer than it compares unequal.
    // "--vers" can only be "version", while "--ver" fits "verbose" too and is ambiguous.
    if (long_name.substr(0, name.size()) == name) {
      found = &entry;
      ++prefixed;
    }
  }
  // `*error` is written only past this line, so the caller tells failure by the null result.
  if (prefixed == 1) return found;
  // "--" with nothing but a value behind it names no option at all.
  const bool ambiguous = prefixed > 1 && !name.empty();
  *error = (ambiguous ? "ambiguous option " : "unknown option ") + Quoted("--" + std::string(name));
  return nullptr;
}

const OptionEntry* FindShort(char letter) {
  for (const OptionEntry& entry : kOptionTable) {
    // Entries without a short form hold '\0', so without the first test a '\0' would find the
    // first of them.
    if (letter != '\0' && entry.letter == letter) return &entry;
  }
  return nullptr;
}

std::string LongName(const OptionEntry& entry) { return std::string("--") + entry.name; }

// The long option in argv[*index] ("--name", "--name=value"), and its
// argument from the next one where it takes one and has none of its own.
std::string ParseLong(int argc, const char* const* argv, int* index, Parsed* parsed) {
  // Skips the "--". The caller has already taken out a bare "--", so at least one character
  // follows.
  const char* body = argv[*index] + 2;
  const char* equals = std::strchr(body, '=');
  std::string error;
  // The name ends at the first "=", and later ones belong to the value: "--report=a=b.json" names
  // "report" with the value "a=b.json".
  const OptionEntry* entry =
      FindLong(equals != nullptr ? std::string_view(body, static_cast<std::size_t>(equals - body))
                                 : std::string_view(body),
               &error);
  if (entry == nullptr) return error;
  // Null means that no "=" was given, while "--name=" gives an empty string. The tests below and
  // the setters rely on that difference.
  const char* value = equals != nullptr ? equals + 1 : nullptr;
  // Any "=" is refused for an option without an argument, even with nothing behind it: both
  // "--force=1" and "--force=" are errors.
  if (value != nullptr && entry->argument == Argument::kNone) {
    return "option " + Quoted(LongName(*entry)) + " doesn't allow an argument";
  }
  // The next word is taken whatever it looks like: "--report -" gets "-", and "--output-dir
  // --force" names a directory "--force". Moving `*index` on keeps the caller from reading that
  // word again as an option or operand.
  if (value == nullptr && entry->argument == Argument::kRequired) {
    if (*index + 1 >= argc) return "option " + Quoted(LongName(*entry)) + " requires an argument";
    value = argv[++*index];
  }
  // The value is still null here for an option without an argument and for an optional one not
  // given.
  return entry->set(value, parsed);
}

// The short options bundled in argv[*index] ("-qv", "-j4", "-qj 4").
std::string ParseShort(int argc, const char* const* argv, int* index, Parsed* parsed) {
  const char* letters = argv[*index] + 1;
  for (; *letters != '\0'; ++letters) {
    // Any entry that is not kNone is treated below as needing an argument. That holds because the
    // one option with an optional argument has no letter; giving it one would need a case of its
    // own here.
    const OptionEntry* entry = FindShort(*letters);
    const std::string name = std::string("-") + *letters;
    if (entry == nullptr) return "unknown option " + Quoted(name);
    if (entry->argument == Argument::kNone) {
      // Flags take effect letter by letter, so in "-fx" the "f" is already set when "x" is found
      // to be unknown.
      const std::string error = entry->set(nullptr, parsed);
      if (!error.empty()) return error;
      continue;
    }
    // The rest of the word is the argument, or else the next word is.
    const char* value = letters + 1;
    // In "-j4" the value is "4"; in "-qj 4" nothing follows the "j", so the next word is used and
    // `*index` moves past it.
    if (*value == '\0') {
      if (*index + 1 >= argc) return "option " + Quoted(name) + " requires an argument";
      value = argv[++*index];
    }
    // Leaves the loop, since the argument used up the word: the "f" in "-of" is a directory name
    // and not --force.
    return entry->set(value, parsed);
  }
  return "";
}

// The command, the checks that take every option at once, and each report's
// format; returns the usage error, or "".
std::string Settle(Parsed* parsed) {
  // The order of the tests below is the order of precedence. The commands that return early skip
  // every later check, so "--help" works without an operand and beside options that clash. An
  // option that failed to parse has ended the run before this, wherever --help stands.
  Options& options = parsed->options;
  // --help and --version win over everything else, as in GNU programs.
  if (parsed->help) {
    options.command = Command::kHelp;
    return "";
  }
  if (parsed->version) {
    options.command = Command::kVersion;
    return "";
  }
  if (parsed->list_rules) {
    options.command = Command::kListRules;
    return "";
  }
  // Stands before the tests for --show-config and --lsp, so the two options are refused together
  // with those commands as well.
  if (!options.config_file.empty() && options.no_config) {
    return "--config and --no-config cannot be used together";
  }
  // Returns before the operand check: the paths may be empty here.
  if (parsed->show_config) {
    options.command = Command::kShowConfig;
    return "";
  }
  if (parsed->language_server) {
    // The editor names the files; the configuration is the workspace's.
    if (!options.paths.empty()) return "'--lsp' takes no file operands";
    options.command = Command::kLanguageServer;
    return "";
  }
  // From here on the run works on files, and needs at least one operand. Without --status the
  // command keeps the value that Options starts with.
  if (options.paths.empty()) return "missing file operand";
  if (parsed->status) options.command = Command::kStatus;
  // Standard input can be read through only once, whether as a program ("-") or as a list of paths
  // ("@-"). The count covers both, so "- @-" and "- -" are each refused.
  int standard_input = 0;
  for (const std::string& path : options.paths) {
    if (path == "-" || path == "@-") ++standard_input;
    if (path == "@") return "missing file name after '@'";
  }
  if (standard_input > 1) return "standard input ('-' or '@-') can be named only once";
  int reports_to_standard_output = 0;
  for (ReportRequest& report : options.reports) {
    // Standard output has no file name to tell the format by, so --report-format decides, else
    // JSON.
    if (report.path == kStandardOutputReport) {
      ++reports_to_standard_output;
      report.format = parsed->report_format.value_or(ReportFormat::kJson);
    } else if (EndsWithNoCase(report.path, ".json")) {
      report.format = ReportFormat::kJson;
    } else if (EndsWithNoCase(report.path, ".sarif")) {
      report.format = ReportFormat::kSarif;
    } else if (parsed->report_format) {
      report.format = *parsed->report_format;
    } else {
      return "report file " + Quoted(report.path) +
             " must end in .json or .sarif (or give --report-format)";
    }
  }
  // Standard output takes one stream of bytes: a conversion, a diff or a report.
  const bool converts_to_standard_output =
      std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end();
  // Each report to standard output counts by itself, so two of them clash even without "-" or
  // --diff. An "@-" operand is not counted, since it is about standard input.
  const int standard_output_users =
      (converts_to_standard_output ? 1 : 0) + (options.diff ? 1 : 0) + reports_to_standard_output;
  if (standard_output_users > 1) {
    // The shorter message is used whenever "-" and --diff meet, even if a report wants standard
    // output too.
    return converts_to_standard_output && options.diff
               ? "'-' writes the conversion to standard output and cannot be used with --diff"
               : "standard output can take only one of the conversion of '-', --diff and a "
                 "'--report -'";
  }
  return "";
}

}  // namespace

// The options are returned on failure as well, holding what was read up to the error, so callers
// must look at `error` before acting on them. After an error in a single option Settle has not
// run, and neither the command nor the report formats are settled.
ParseResult ParseOptions(int argc, const char* const* argv) {
  Parsed parsed;
  ParseResult result;
  Options& options = parsed.options;
  // Options and operands in any order; "--" ends the options, and "-" is
  // an operand.
  int index = 1;
  for (; index < argc; ++index) {
    const char* arg = argv[index];
    // An empty word is an operand too: its first character is '\0', and the test stops before
    // reading past it.
    if (arg[0] != '-' || arg[1] == '\0') {
      options.paths.emplace_back(arg);
      continue;
    }
    // Steps over the "--" itself before leaving, so that the loop after this one starts at the
    // first word behind it.
    if (arg[1] == '-' && arg[2] == '\0') {
      ++index;
      break;
    }
    // `index` goes by pointer because an option may take the next word as its argument; the loop
    // then goes on behind that word.
    result.error = arg[1] == '-' ? ParseLong(argc, argv, &index, &parsed)
                                 : ParseShort(argc, argv, &index, &parsed);
    if (!result.error.empty()) {
      result.options = std::move(options);
      return result;
    }
  }
  // Runs only when a "--" was met. Words are taken as they stand, so a file named "-x.prg" can be
  // given after it.
  for (; index < argc; ++index) options.paths.emplace_back(argv[index]);
  // Must come before the move below, as it reads and changes the options inside `parsed`.
  result.error = Settle(&parsed);
  result.options = std::move(options);
  return result;
}

std::vector<OptionName> OptionNames() {
  std::vector<OptionName> names;
  for (const OptionEntry& entry : kOptionTable) names.push_back({entry.name, entry.letter});
  return names;
}

std::string HelpText() {
  // Each option's first line of help starts in the 25th column, or two
  // blanks after the option where that is longer; the others are indented
  // a little further.
  constexpr std::size_t kHelpColumn = 24;
  // Later help lines start two columns further in than the first: a line break and 26 blanks.
  const std::string more_lines = "\n" + std::string(kHelpColumn + 2, ' ');
  std::string text =
      "Usage: prg2zarvo [OPTION]... PATH...\n"
      "Convert dBASE III / Clipper program files (NAME.prg) into Zarvo program files\n"
      "(NAME.pgm), and report on standard error what is left to finish by hand.\n"
      "Without arguments, prg2zarvo asks for one program's name interactively.\n"
      "\n"
      "Each PATH is a program file, a directory searched recursively for *.prg in any\n"
      "letter case, @FILE to read more paths from FILE (one a line; @- reads them from\n"
      "standard input), or - to convert standard input to standard output.\n"
      "NAME.prg becomes NAME.pgm beside it (NAME.PRG becomes NAME.PGM).\n"
      "\n";
  for (const OptionEntry& entry : kOptionTable) {
    // Both forms are eight characters long, so the long names line up whether or not an option has
    // a letter.
    std::string line = entry.letter != '\0' ? std::string("  -") + entry.letter + ", --" : "      --";
    line += entry.name;
    if (entry.argument == Argument::kRequired) line += std::string("=") + entry.value_name;
    if (entry.argument == Argument::kOptional) line += std::string("[=") + entry.value_name + "]";
    // Pads to column 24 when at least two blanks fit before it, and otherwise adds just two. "
    // -f, --force" has 13 characters and gets 11 blanks; "      --expand-abbreviations" has 28 and
    // gets two, its help starting further right.
    line.append(line.size() + 2 <= kHelpColumn ? kHelpColumn - line.size() : 2, ' ');
    for (const char* c = entry.help; *c != '\0'; ++c) {
      // The table's help texts hold bare line breaks, and the indent is put in here, so moving the
      // column needs no change to the table.
      if (*c == '\n') {
        line += more_lines;
      } else {
        line += *c;
      }
    }
    text += line + "\n";
  }
  text +=
      "\n"
      "Diagnostics have the form PATH:LINE:COLUMN: SEVERITY: MESSAGE [RULE-ID].\n"
      "--select, --ignore and --min-severity apply to standard error, the reports, the\n"
      "review site and the summary's counts alike, -q and -v to standard error only;\n"
      "the outputs never depend on any of them.\n"
      "\n"
      "The settings a project keeps (select, ignore, min-severity, expand-abbreviations,\n"
      "dos-line-ends, encoding, tab-indent, conflict-style, output-dir, jobs, fail-on,\n"
      "max-work-left, exclude, and per-path tables of the first eight) may be written\n"
      "in a prg2zarvo.toml beside the sources or above them; options given on the\n"
      "command line win over it.\n"
      "An output edited by hand is kept while its source does not change; when it\n"
      "does, the new conversion is merged into the edits (conflicts are marked as git\n"
      "marks them), and the edited text is kept beside it as NAME.pgm.~N~ first.\n"
      "prg2zarvo keeps its state (a manifest and the text it generated for each output)\n"
      "in a .prg2zarvo folder in each output directory.\n"
      "Exit status: 0 if every file was converted, 1 if some file failed, was not\n"
      "overwritten or holds a merge conflict (or --fail-on or --max-work-left says\n"
      "so), 2 for bad usage.\n";
  return text;
}

std::string VersionText() { return std::string("prg2zarvo ") + PRG2ZARVO_VERSION + "\n"; }

}  // namespace prg2zarvo
