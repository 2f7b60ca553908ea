// The settings in force for a run and for each of its files: the command
// line over the project's configuration file, prg2zarvo.toml, over the
// defaults.
#ifndef PRG2ZARVO_BATCH_CONFIG_CONFIGURATION_H_
#define PRG2ZARVO_BATCH_CONFIG_CONFIGURATION_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/config/file_settings.h"
#include "batch/config/options.h"
#include "batch/config/rule_selection.h"
#include "batch/config/run_settings.h"
#include "batch/core/code_page.h"
#include "platform/file.h"

namespace prg2zarvo {

// The name of a project's configuration file.
inline constexpr char kConfigurationName[] = "prg2zarvo.toml";

// A setting given in one place, and where: "command line", or the file,
// line and column of its value ("app/prg2zarvo.toml:3:10").
template <typename T>
struct Setting {
  std::optional<T> value;
  std::string origin;

  void Set(T given, std::string where) {
    value = std::move(given);
    origin = std::move(where);
  }
};

// The settings that may differ from file to file, as one place gives them:
// the command line, a configuration file or one of its per-path tables.
struct FileSettingsLayer {
  Setting<RuleSet> select;
  Setting<RuleSet> ignore;
  Setting<MinimumSeverity> min_severity;
  Setting<bool> expand_abbreviations;
  Setting<bool> dos_line_ends;
  Setting<std::string> encoding;
  // tab-indent: true for "translate", false for "keep".
  Setting<bool> translate_tab_indent;
  Setting<ConflictStyle> conflict_style;
};

// A per-path table: the settings of the files whose paths match a glob.
struct PathTable {
  std::string glob;
  std::string origin;  // where its header stands
  FileSettingsLayer settings;
};

// A configuration file as read.
struct ConfigurationFile {
  std::string path;       // as found or named ("../prg2zarvo.toml")
  std::string directory;  // the directory holding it, as `path` names it
  FileSettingsLayer settings;
  // Settings of the whole run. A relative output directory is taken from
  // the file's directory, and kept so.
  Setting<std::string> output_dir;
  Setting<int> jobs;
  Setting<MinimumSeverity> fail_on;
  Setting<long> max_work_left;
  // Globs of the paths below the file's directory of program files that
  // are not converted.
  Setting<std::vector<std::string>> exclude;
  // In the order of the file: a later table wins over an earlier one.
  std::vector<PathTable> per_path;
  // What is allowed but likely not meant, a line each ("prg2zarvo:
  // warning: PATH:LINE:COLUMN: ...").
  std::vector<std::string> warnings;
};

// Reads `text` as the configuration file `path` into `file`. Returns the
// error, "PATH:LINE:COLUMN: reason", or empty. Unknown keys and values of
// the wrong kind are errors, so that a typing error never goes unseen.
std::string ParseConfiguration(const std::string& path, std::string_view text,
                               ConfigurationFile* file);

// Why a user other than the one running prg2zarvo could have written the
// file or directory PATH that `info` describes ("owned by another user"),
// empty when nobody else could.
using TrustCheck = std::function<std::string(const std::string& path, const FileInfo& info)>;
// The check of the system's owners and permissions.
std::string OtherWritersOf(const std::string& path, const FileInfo& info);

// What FindConfiguration found.
struct FoundConfiguration {
  std::string path;  // empty when no file governs
  std::string text;
  // A line for each file passed over, saying why ("prg2zarvo: warning: ...").
  std::vector<std::string> warnings;
};

// The configuration file that governs files found from `directory`: the
// one in it, else the nearest one in a directory above it, going no higher
// than the root of the file system or a directory that holds ".git". As
// git trusts a repository, a file is used only when `trusted` finds that
// nobody else could have written it nor any directory from `directory` up
// to the one holding it, and only when it is a regular file; any other is
// passed over with a warning, and the search goes on above it (where a
// directory on the way failed, every file above fails too). Returns the
// error of a file that governs but cannot be read, "prg2zarvo: PATH:
// reason", or empty.
std::string FindConfiguration(const std::string& directory, const TrustCheck& trusted,
                              FoundConfiguration* found);

// The settings of a run: read from the command line and the configuration
// files of its operands, resolved for the run and for each file.
class Configuration {
 public:
  // Reads the configuration files `options` ask for: --config FILE, none
  // with --no-config, else the one that governs each operand (the nearest
  // to the operand's own directory, or to the directory holding it; the
  // current directory's for "-" and @LIST). Returns the error that makes
  // the run a usage error, "prg2zarvo: ..." without a line end, or empty.
  // Settings of the whole run (output directory, jobs, fail-on,
  // max-work-left) must agree between
  // the operands' files unless the command line gives them.
  std::string Load(const Options& options);

  // The output directory and the job count in force (empty and 0 for the
  // defaults: outputs beside their sources, a job per core).
  const std::string& output_dir() const { return output_dir_; }
  int jobs() const { return jobs_; }
  // --fail-on and --max-work-left in force; unset for the defaults (errors
  // fail a run; no limit of work left).
  std::optional<MinimumSeverity> fail_on() const { return fail_on_setting_.value; }
  std::optional<long> max_work_left() const { return max_work_left_setting_.value; }
  // All four, and the project root of each operand, for the run.
  RunSettings run_settings() const;
  // How a message names them: as the option the command line gave
  // ("--max-work-left=3000"), or as the setting of a file and where it
  // stands ("max-work-left = 3000 in app/prg2zarvo.toml:4:17").
  std::string fail_on_named() const;
  std::string max_work_left_named() const;

  // Whether `file` is left out: found in a directory operand, and its path
  // matches an exclude glob of its configuration file (from the file's
  // directory) or of --exclude (as the path is shown).
  bool Excluded(const SourceFile& file) const;

  // The settings of `file`, found from the operand it came from; they live
  // as long as this.
  const FileSettings* SettingsOf(const SourceFile& file);

  // What --show-config prints: for each configuration in force, every
  // setting with its value and where it came from; for a program file named
  // as an operand, the settings that apply to it, its per-path tables
  // applied.
  std::string Show() const;

  // The configuration files passed over by the search, and what the files
  // read allow but likely do not mean, one line each, to be shown before
  // anything else is.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // Once SettingsOf has been asked for every file found: a line for each
  // per-path table that matched none of them, in a file whose whole
  // directory was searched (an operand named it, or a directory above it).
  std::vector<std::string> UnmatchedTables() const;

 private:
  struct Governing {
    int file = -1;  // index into files_, -1 for none
    std::vector<std::string> operands;
  };

  std::string ReadFile(const std::string& path, int* index);
  std::string AddFile(const std::string& path, const std::string& text, int* index);
  std::string ResolveRunSettings();
  std::string OpenCodePages();
  const CodePage* CodePageNamed(const Setting<std::string>& encoding) const;
  std::string ShowGoverning(const Governing& governing) const;
  void AppendRunSettings(std::string& out) const;

  FileSettingsLayer command_line_;
  Setting<std::string> output_dir_setting_;
  Setting<int> jobs_setting_;
  Setting<MinimumSeverity> fail_on_setting_;
  Setting<long> max_work_left_setting_;
  std::string output_dir_;
  int jobs_ = 0;
  std::string current_directory_;
  std::vector<ConfigurationFile> files_;
  // The configuration file of each operand, by the operand's place.
  std::vector<int> operand_files_;
  // Whether each operand is a directory, by the operand's place.
  std::vector<bool> operand_trees_;
  std::vector<std::string> command_exclude_;
  std::vector<Governing> governing_;
  std::map<std::string, std::unique_ptr<CodePage>> code_pages_;
  // Settings made so far, by the configuration file and the tables that
  // matched.
  std::map<std::string, const FileSettings*> made_;
  std::deque<FileSettings> settings_;
  std::vector<std::string> warnings_;
  // For each file, for each of its per-path tables: whether a file found
  // matched it.
  std::vector<std::vector<bool>> matched_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_CONFIGURATION_H_
