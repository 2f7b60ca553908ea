// The settings in force for a run and for each of its files: the command
// line over the project's configuration file, prg2zarvo.toml, over the
// defaults.
#ifndef PRG2ZARVO_BATCH_CONFIGURATION_H_
#define PRG2ZARVO_BATCH_CONFIGURATION_H_

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/code_page.h"
#include "batch/discovery.h"
#include "batch/file_settings.h"
#include "batch/options.h"
#include "batch/rule_selection.h"
#include "batch/run_settings.h"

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
  // In the order of the file: a later table wins over an earlier one.
  std::vector<PathTable> per_path;
};

// Reads `text` as the configuration file `path` into `file`. Returns the
// error, "PATH:LINE:COLUMN: reason", or empty. Unknown keys and values of
// the wrong kind are errors, so that a typing error never goes unseen.
std::string ParseConfiguration(const std::string& path, std::string_view text,
                               ConfigurationFile* file);

// The configuration file that governs files found from `directory`: the
// one in it, else the nearest one in a directory above it, going no higher
// than the root of the file system or a directory that holds ".git".
// Returns its path, empty when there is none.
std::string FindConfiguration(const std::string& directory);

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

  // The settings of `file`, found from the operand it came from; they live
  // as long as this.
  const FileSettings* SettingsOf(const SourceFile& file);

  // What --show-config prints: for each configuration in force, every
  // setting with its value and where it came from.
  std::string Show() const;

 private:
  struct Governing {
    int file = -1;  // index into files_, -1 for none
    std::vector<std::string> operands;
  };

  std::string ReadFile(const std::string& path, int* index);
  std::string ResolveRunSettings();
  std::string OpenCodePages();
  const CodePage* CodePageNamed(const Setting<std::string>& encoding) const;
  std::string ShowGoverning(const Governing& governing) const;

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
  std::vector<Governing> governing_;
  std::map<std::string, std::unique_ptr<CodePage>> code_pages_;
  // Settings made so far, by the configuration file and the tables that
  // matched.
  std::map<std::string, const FileSettings*> made_;
  std::deque<FileSettings> settings_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIGURATION_H_
