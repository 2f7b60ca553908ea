// The batch command line, parsed into an immutable Options value.
#ifndef PRG2ZARVO_BATCH_CONFIG_OPTIONS_H_
#define PRG2ZARVO_BATCH_CONFIG_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/rule_selection.h"
#include "batch/core/three_way_merge.h"

namespace prg2zarvo {

// What the command line asks for.
enum class Command { kConvert, kStatus, kHelp, kVersion, kListRules, kShowConfig, kLanguageServer };

enum class ReportFormat { kJson, kSarif };

// --color: kAuto colours a terminal unless NO_COLOR is set.
enum class ColorWhen { kAuto, kAlways, kNever };

// The path of a report written to standard output.
inline constexpr char kStandardOutputReport[] = "-";

struct ReportRequest {
  std::string path;  // kStandardOutputReport for standard output
  ReportFormat format = ReportFormat::kJson;
};

struct Options {
  Command command = Command::kConvert;
  // Operands in the order given: files, directories, "@FILE" lists, "-".
  std::vector<std::string> paths;
  // -o DIR: the root of the mirrored output tree; empty: outputs beside sources.
  std::string output_dir;
  std::vector<ReportRequest> reports;
  // --html DIR: the directory of the review site; empty: none.
  std::string html_dir;
  // Files converted at once; 0 means one per core.
  int jobs = 0;
  bool force = false;
  // Refuse, as an edited output is, what a merge would write.
  bool no_merge = false;
  // Convert outputs recorded as made with other settings that change their
  // bytes (which a run otherwise leaves as they are) with the run's own.
  bool accept_settings = false;
  bool dry_run = false;
  // --fail-on: the least severity of a diagnostic that makes the exit status
  // 1; unset: errors (the default).
  std::optional<MinimumSeverity> fail_on;
  // --max-work-left: the exit status is 1 when more open work items than
  // this are left in the outputs; unset: no limit.
  std::optional<long> max_work_left;
  // --baseline REPORT: a JSON report of an earlier run; the gate fails only
  // on open items it does not hold open. Empty: none.
  std::string baseline;
  bool diff = false;
  // What standard error shows: each -v adds one, each -q takes one away
  // (see HelpText).
  int verbosity = 0;
  bool dos_line_ends = false;
  // --tab-indent: true for "translate", false for "keep"; unset when not given.
  std::optional<bool> tab_indent;
  // --conflict-style; unset when not given.
  std::optional<ConflictStyle> conflict_style;
  // Write shortened command keywords (SELE 2) in full before translating.
  bool expand_abbreviations = false;
  // --select and --ignore, each the rules of all the times it was given;
  // unset when it was not.
  std::optional<RuleSet> select;
  std::optional<RuleSet> ignore;
  std::optional<MinimumSeverity> min_severity;
  // --encoding: the code page program text is shown in; empty when not given.
  std::string encoding;
  // --config FILE: the configuration file of every operand; empty when not
  // given. --no-config: none at all.
  std::string config_file;
  bool no_config = false;
  // --exclude GLOB, in the order given: program files found in a directory
  // operand that are not converted.
  std::vector<std::string> exclude;
  // Whether diagnostics on standard error are coloured.
  ColorWhen color = ColorWhen::kAuto;
  // Convert what symbolic links found in a directory search point to.
  bool follow_symlinks = false;
  // Refuse at once, instead of waiting, when another run holds an output
  // directory's state.
  bool no_wait = false;
};

struct ParseResult {
  Options options;
  // Empty on success; otherwise the one-line reason of a usage error, without
  // the program name ("unknown option '--x'").
  std::string error;
  bool ok() const { return error.empty(); }
};

// Parses the arguments behind argv[0] in GNU conventions (options and
// operands in any order, "--" ends the options, long options may be
// shortened to any unambiguous prefix and take their argument as
// "--name=value" or in the next word, short ones may be bundled, "-qj4").
// Writes nothing; argv is not changed.
ParseResult ParseOptions(int argc, const char* const* argv);

// An option as a person writes it: "--" and its long name, or "-" and its
// letter ('\0' where it has none).
struct OptionName {
  std::string_view long_name;
  char letter;
};

// Every option ParseOptions takes, in the order --help lists them.
std::vector<OptionName> OptionNames();

// The text of --help and --version, each ending in a line end.
std::string HelpText();
std::string VersionText();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_OPTIONS_H_
