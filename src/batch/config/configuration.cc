/*
 * Finds and reads TOML configuration files, lays their per-path tables and the command line's
 * options over one another, and answers which settings a program file and the whole run get. Load
 * comes first: it stores the options as a layer, ties each operand to the file that governs it,
 * parses that file through TableReader, then settles the run-wide values and opens the code pages.
 * The later queries work from that state, joined by operand number and by index into files_, where
 * -1 stands for no file. A setting that is given carries its origin, for messages. Errors travel
 * as strings, and an empty one means success.
 */
#include "batch/config/configuration.h"

// toml++ as a header-only library, without exceptions: this is the one file
// that includes it, and errors come back as values.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <algorithm>
#include <utility>

#include "batch/config/configuration_text.h"
#include "batch/config/glob.h"
#include "batch/config/project_root.h"
#include "batch/config/suggestion.h"
#include "batch/core/file_error.h"
#include "batch/core/name_quoting.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace prg2zarvo {

namespace {

// In bytes: 1 << 20 is 1048576, and the message in ParseConfiguration shifts it back by 20 to
// print 1 MiB, so a limit that is not a whole number of MiB would be misreported.
constexpr std::size_t kConfigurationLimit = 1 << 20;
// The message in ReadRunSetting spells this number out, so the two change together.
constexpr int kMaxJobs = 1024;
// Used as an origin and also compared with origins to tell an option from a file's setting. A
// file's origin ends in ":LINE:COLUMN", so the two can't be confused.
constexpr char kCommandLine[] = "command line";

std::string Quoted(std::string_view text) { return QuotedValue(text); }

// "PATH:LINE:COLUMN" of what starts `region` of the text `ready` made.
std::string Where(const std::string& path, const toml::source_region& region,
                  const ConfigurationText& ready) {
  // The parser saw the prepared text, not the file's own, so its column is mapped back to the
  // original one before it is printed. The line is used as it is.
  const int line = static_cast<int>(region.begin.line);
  return PrintableName(path) + ":" + std::to_string(line) + ":" +
         std::to_string(ready.OriginalColumn(line, static_cast<int>(region.begin.column)));
}

// The keys of a file's top level and of its per-path tables.
const std::vector<std::string_view> kFileKeys = {
    "select",        "ignore",   "min-severity", "expand-abbreviations",
    "dos-line-ends", "encoding", "tab-indent",   "conflict-style"};
// ReadRunSetting takes whatever is not one of its other three names for 'output-dir', so a key
// added here needs its own branch there.
const std::vector<std::string_view> kRunKeys = {"output-dir", "jobs", "fail-on", "max-work-left"};
constexpr std::string_view kPerPath = "per-path";
constexpr std::string_view kExclude = "exclude";

// Reads one table's keys into `layer` (and, at the top level, the run's
// settings into `file`); `top` tells which.
class TableReader {
 public:
  // Keeps references only: the path, the prepared text and the file must outlive the reader.
  TableReader(const std::string& path, const ConfigurationText& ready, ConfigurationFile& file)
      : path_(path), ready_(ready), file_(file) {}

  // Returns "" or the first error, with its place in front. The table yields its keys sorted by
  // name, so of two mistakes the one under 'jobs' is reported before the one under 'select',
  // wherever they stand in the file. What was set before the error stays in `layer`, so a caller
  // must drop the result.
  std::string Read(const toml::table& table, FileSettingsLayer& layer, bool top) {
    for (const auto& [key, node] : table) {
      // The place of the value, which becomes the setting's origin and the place of an error about
      // the value. An unknown key is reported at the key itself, through `at`.
      const std::string where = Where(node.source());
      const std::string at = Where(key.source()) + ": ";
      const std::string_view name = key.str();
      std::string error;
      if (name == "select" || name == "ignore") {
        // Starts at the whole value. ReadRules moves it to the array element it is reading, so an
        // error in the third id of a list points at that id and not at the bracket.
        const toml::node* wrong = &node;
        error = ReadRules(node, name == "select" ? layer.select : layer.ignore, where, &wrong);
        if (!error.empty()) return Where(wrong->source()) + ": " + error;
        // For example `select = []`: it is valid and sets an empty rule set, which is different
        // from leaving 'select' out, so it earns a warning and not an error.
        if (name == "select" && layer.select.value->none()) {
          file_.warnings.push_back("prg2zarvo: warning: " + where +
                                   ": 'select' names no rule id: no diagnostic is shown");
        }
      } else if (name == "min-severity") {
        // A value of another type gives no text here, so a number and an unknown word end in the
        // same message.
        const std::optional<std::string_view> text = node.value_exact<std::string_view>();
        const std::optional<MinimumSeverity> severity =
            text ? ParseMinimumSeverity(*text) : std::nullopt;
        if (!severity) {
          error = "'min-severity' must be \"note\", \"warning\" or \"error\"";
        } else {
          layer.min_severity.Set(*severity, where);
        }
      } else if (name == "expand-abbreviations" || name == "dos-line-ends") {
        // The exact form makes no conversions: an integer 1 is refused, not read as true.
        const std::optional<bool> value = node.value_exact<bool>();
        if (!value) {
          error = Quoted(name) + " must be true or false";
        } else {
          (name == "dos-line-ends" ? layer.dos_line_ends : layer.expand_abbreviations)
              .Set(*value, where);
        }
      } else if (name == "tab-indent") {
        const std::optional<std::string_view> text = node.value_exact<std::string_view>();
        const std::optional<bool> translate = text ? ParseTabIndent(*text) : std::nullopt;
        if (!translate) {
          error = "'tab-indent' must be \"keep\" or \"translate\"";
        } else {
          layer.translate_tab_indent.Set(*translate, where);
        }
      } else if (name == "conflict-style") {
        const std::optional<std::string_view> text = node.value_exact<std::string_view>();
        const std::optional<ConflictStyle> style = text ? ParseConflictStyle(*text) : std::nullopt;
        if (!style) {
          error = "'conflict-style' must be \"merge\" or \"diff3\"";
        } else {
          layer.conflict_style.Set(*style, where);
        }
      } else if (name == "encoding") {
        const std::optional<std::string> value = node.value_exact<std::string>();
        if (!value || value->empty()) {
          error = "'encoding' must be the name of a code page";
        } else {
          layer.encoding.Set(*value, where);
        }
      } else if (std::find(kRunKeys.begin(), kRunKeys.end(), name) != kRunKeys.end()) {
        // The run's settings have one value for all files, so they go into the file's record and
        // never into a layer, and a per-path table may not hold them.
        error = top ? ReadRunSetting(name, node, where)
                    : Quoted(name) + " is set for the whole run, not per path";
      } else if (name == kExclude) {
        if (!top) {
          error = "'exclude' leaves files out of the whole file's tree, not per path";
        } else {
          const toml::node* wrong = &node;
          error = ReadGlobs(node, where, &wrong);
          if (!error.empty()) return Where(wrong->source()) + ": " + error;
        }
      } else if (name == kPerPath && top) {
        // ReadPerPath puts the place into its errors itself, so they are returned as they are and
        // don't pass the common exit below, which would add a second place. A 'per-path' inside a
        // per-path table fails the test for `top` and ends as an unknown key, which keeps the
        // recursion to one level.
        error = ReadPerPath(node);
        if (!error.empty()) return error;
      } else {
        // Only keys that are allowed in this table are offered as suggestions: inside a per-path
        // table a misspelt 'jobs' is not answered with 'jobs'.
        std::vector<std::string_view> known = kFileKeys;
        if (top) {
          known.insert(known.end(), kRunKeys.begin(), kRunKeys.end());
          known.push_back(kExclude);
          known.push_back(kPerPath);
        }
        return at + "unknown key " + Quoted(name) + DidYouMean(name, known);
      }
      // The common exit for errors about a value: the readers return only the words, and the place
      // is added here.
      if (!error.empty()) return where + ": " + error;
    }
    return "";
  }

 private:
  // Reads a list of rule ids: a string of them, comma-separated, or an array
  // of strings. On an error `*wrong` is the node it is about.
  std::string ReadRules(const toml::node& node, Setting<RuleSet>& setting, const std::string& where,
                        const toml::node** wrong) {
    // Collected apart from the setting, so a list with a bad id leaves the setting as it was.
    RuleSet rules;
    std::string error;
    if (const std::optional<std::string_view> text = node.value_exact<std::string_view>()) {
      // A string may hold several ids between commas, while an array element goes to
      // AddRulePattern as a single one.
      error = AddRulePatterns(*text, rules);
    } else if (const toml::array* array = node.as_array()) {
      for (const toml::node& element : *array) {
        *wrong = &element;
        const std::optional<std::string_view> id = element.value_exact<std::string_view>();
        if (!id) return "rule ids are strings";
        error = AddRulePattern(*id, rules);
        // Leaving at once keeps `*wrong` on the element that failed.
        if (!error.empty()) break;
      }
    } else {
      return "rule ids are a string or an array of strings";
    }
    if (!error.empty()) return error;
    // Reached by an empty array too, which sets an empty set of rules.
    setting.Set(rules, where);
    return "";
  }

  // Reads the exclude globs: one string, or an array of strings.
  std::string ReadGlobs(const toml::node& node, const std::string& where,
                        const toml::node** wrong) {
    // Gathered first and handed over only when all have passed, so an error leaves the file's
    // 'exclude' unset.
    std::vector<std::string> globs;
    if (const std::optional<std::string> glob = node.value_exact<std::string>()) {
      globs.push_back(*glob);
    } else if (const toml::array* array = node.as_array()) {
      for (const toml::node& element : *array) {
        *wrong = &element;
        const std::optional<std::string> glob = element.value_exact<std::string>();
        if (!glob) return "globs are strings";
        globs.push_back(*glob);
      }
    } else {
      return "'exclude' is a glob or an array of globs";
    }
    for (const std::string& glob : globs) {
      if (glob.empty()) return "an empty glob matches no path";
    }
    file_.exclude.Set(std::move(globs), where);
    return "";
  }

  // Reads one of kRunKeys into the file's record, with the value's place as origin. Errors come
  // back without a place, since Read puts it in front. Whether the governing files agree on the
  // value is settled later, in ResolveRunSettings.
  std::string ReadRunSetting(std::string_view name, const toml::node& node,
                             const std::string& where) {
    if (name == "fail-on") {
      const std::optional<std::string_view> text = node.value_exact<std::string_view>();
      const std::optional<MinimumSeverity> severity =
          text ? ParseMinimumSeverity(*text) : std::nullopt;
      if (!severity) return "'fail-on' must be \"note\", \"warning\" or \"error\"";
      file_.fail_on.Set(*severity, where);
      return "";
    }
    if (name == "max-work-left") {
      const std::optional<std::int64_t> most = node.value_exact<std::int64_t>();
      // 0 is a valid limit and differs from leaving the key out, which means no limit.
      if (!most || *most < 0) return "'max-work-left' must be a number from 0 up";
      file_.max_work_left.Set(static_cast<long>(*most), where);
      return "";
    }
    if (name == "jobs") {
      const std::optional<std::int64_t> jobs = node.value_exact<std::int64_t>();
      // The range is checked on the 64-bit value, before the cast to int: 1 and 1024 pass, 0 and
      // 1025 don't. 0 is kept for "not set", shown as one job per core.
      if (!jobs || *jobs < 1 || *jobs > kMaxJobs) return "'jobs' must be a number from 1 to 1024";
      file_.jobs.Set(static_cast<int>(*jobs), where);
      return "";
    }
    // What is left is 'output-dir', because Read passes on only names from kRunKeys.
    const std::optional<std::string> directory = node.value_exact<std::string>();
    if (!directory || directory->empty()) return "'output-dir' must be a directory name";
    // Relative to the directory of the file that names it.
    const bool relative = (*directory)[0] != '/' && !file_.directory.empty();
    // In a file in directory conf, "out" becomes conf/out, while "/tmp/out" keeps its root.
    // Because the joined path is stored, two files that both say "out" but lie in different
    // directories count as disagreeing in AgreedSetting.
    file_.output_dir.Set(CleanPath(relative ? JoinPath(file_.directory, *directory) : *directory),
                         where);
    return "";
  }

  // Turns each table under 'per-path' into an entry of the file's per_path. The order of that list
  // matters: SettingsOf applies matching tables from first to last, so where two tables match one
  // path, the later one in the file wins.
  std::string ReadPerPath(const toml::node& node) {
    const toml::table* tables = node.as_table();
    if (tables == nullptr) {
      return Where(node.source()) +
             ": 'per-path' holds tables, one for each glob: [per-path.\"GLOB\"]";
    }
    // A table keeps its keys sorted; the file's order is that of their
    // places in it.
    std::vector<std::pair<const toml::key*, const toml::table*>> ordered;
    // Every entry is checked to be a table before any is read. The pointers stay good because the
    // parsed tables are not changed meanwhile.
    for (const auto& [glob, settings] : *tables) {
      const toml::table* table = settings.as_table();
      if (table == nullptr) {
        return Where(glob.source()) + ": per-path." + Quoted(glob.str()) +
               " must be a table of settings";
      }
      ordered.emplace_back(&glob, table);
    }
    // By line, then by column: the column decides when several tables share a line, as in an
    // inline `per-path = {...}`.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      const toml::source_position& x = a.first->source().begin;
      const toml::source_position& y = b.first->source().begin;
      return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    for (const auto& [glob, table] : ordered) {
      PathTable entry;
      entry.glob = std::string(glob->str());
      // The key's place, not the table's: UnmatchedTables cites it when the glob matches nothing.
      entry.origin = Where(glob->source());
      const std::string error = Read(*table, entry.settings, false);
      if (!error.empty()) return error;
      file_.per_path.push_back(std::move(entry));
    }
    return "";
  }

  // "PATH:LINE:COLUMN" of what starts `region`.
  std::string Where(const toml::source_region& region) const {
    // The qualified name is needed: inside the class, plain Where finds this member and hides the
    // free function.
    return prg2zarvo::Where(path_, region, ready_);
  }

  const std::string& path_;
  const ConfigurationText& ready_;
  ConfigurationFile& file_;
};

// The directory above `directory`, as a path that names it from where
// `directory` is named.
std::string ParentOf(const std::string& directory) {
  // "." gives "..", and ".." gives "../..", because taking the last name off ".." would not lead
  // upwards. Otherwise the last name goes: "a/b" gives "a", and "a" gives ".".
  if (directory == ".") return "..";
  if (NameOf(directory) == "..") return JoinPath(directory, "..");
  const std::string parent = DirectoryOf(directory);
  return parent.empty() ? "." : parent;
}

// The directory an operand's files are found from.
std::string OperandDirectory(const std::string& operand) {
  // These operands are not looked up on disk; their configuration is searched for from the current
  // directory.
  if (operand == "-" || operand.empty() || operand[0] == '@') return ".";
  FileInfo info;
  // PathInfo returns an error, so `!` means that the lookup worked.
  if (!PathInfo(operand, Links::kFollow, &info) && info.kind == FileKind::kDirectory) {
    return CleanPath(operand);
  }
  // For a plain file, and also for an operand that can't be looked up: "src/a" gives "src", and
  // "a" gives ".".
  const std::string directory = DirectoryOf(CleanPath(operand));
  return directory.empty() ? "." : directory;
}

// Applies `layer` over `settings`, but for its encoding (see SettingsOf).
void Apply(const FileSettingsLayer& layer, FileSettings& settings) {
  // The select goes before the ignore of the same layer: it replaces the whole set, and the ignore
  // then clears bits in it. With select {A, B} and ignore {B}, {A} is left. Callers apply layers
  // from the weakest to the strongest, so a later select brings back rules that an earlier layer
  // ignored.
  if (layer.select.value) settings.selection.rules = *layer.select.value;
  if (layer.ignore.value) settings.selection.rules &= ~*layer.ignore.value;
  if (layer.min_severity.value) settings.selection.min_severity = *layer.min_severity.value;
  if (layer.expand_abbreviations.value) {
    settings.expand_abbreviations = *layer.expand_abbreviations.value;
  }
  if (layer.dos_line_ends.value) settings.dos_line_ends = *layer.dos_line_ends.value;
  if (layer.translate_tab_indent.value) {
    settings.translate_tab_indent = *layer.translate_tab_indent.value;
  }
  if (layer.conflict_style.value) settings.conflict_style = *layer.conflict_style.value;
}

// A line of --show-config: the setting, then where it came from.
void AppendShown(const std::string& setting, const std::string& origin, std::string& out) {
  // Pads to 40 so that the origins line up: "jobs = 4" has 8 characters and gets 32 spaces. A
  // longer setting is not cut; its origin just starts further right.
  std::string line = setting;
  if (line.size() < 40) line.resize(40, ' ');
  out += line + "  # " + origin + "\n";
}

std::string ShownRules(const RuleSet& rules) {
  // Only the full set is written as "*". Otherwise just the rules in ReportedRules are listed, so
  // a set that holds none of them prints as "[]".
  if (rules == AllRules()) return "[\"*\"]";
  std::string shown = "[";
  for (const RuleInfo& rule : ReportedRules()) {
    if (!rules[static_cast<std::size_t>(rule.rule)]) continue;
    // A length above 1 means an id already follows the bracket, so a comma is due.
    if (shown.size() > 1) shown += ", ";
    shown += "\"" + std::string(rule.id) + "\"";
  }
  return shown + "]";
}

// A string value between double quotes, with the escapes of PrintableName
// where it needs any.
std::string ShownString(const std::string& text) {
  // An unchanged length is taken to mean that nothing was escaped, and the quotes are added here.
  // A text that PrintableName changed is shown just as it returned it.
  std::string shown = PrintableName(text);
  return shown.size() != text.size() ? shown : "\"" + shown + "\"";
}

// The lines of a layer's settings; with `all`, also those it leaves unset,
// as the defaults. A setting that `command_line` (when given) overrides says
// so: its select starts afresh without the layer's select and ignore, its
// ignore adds to the layer's, every other setting takes its place.
void AppendLayer(const FileSettingsLayer& layer, const FileSettingsLayer* command_line, bool all,
                 std::string& out) {
  // An empty layer stands in when there is no command line to compare with, so the tests below
  // need no null check.
  const FileSettingsLayer none;
  const FileSettingsLayer& c = command_line != nullptr ? *command_line : none;
  // Serves both select and ignore, since a select on the command line drops the layer's ignore as
  // well. An ignore on the command line marks neither as overridden, because it only adds.
  const bool reselected = c.select.value.has_value();
  // `value` is used only when the setting is set, so the calls below may pass an empty or a
  // false-like text for one that is not. `auto` is needed because the settings hold different
  // types.
  auto show = [&](const char* key, const auto& setting, bool overridden, const std::string& value,
                  const std::string& fallback) {
    if (!setting.value && !all) return;
    std::string origin = setting.value ? setting.origin : "default";
    if (setting.value && overridden) origin += ", overridden by the command line";
    AppendShown(std::string(key) + " = " + (setting.value ? value : fallback), origin, out);
  };
  show("select", layer.select, reselected,
       layer.select.value ? ShownRules(*layer.select.value) : "", "[\"*\"]");
  show("ignore", layer.ignore, reselected,
       layer.ignore.value ? ShownRules(*layer.ignore.value) : "", "[]");
  show("min-severity", layer.min_severity, c.min_severity.value.has_value(),
       layer.min_severity.value
           ? ShownString(std::string(MinimumSeverityName(*layer.min_severity.value)))
           : "",
       "\"note\"");
  show("expand-abbreviations", layer.expand_abbreviations, c.expand_abbreviations.value.has_value(),
       layer.expand_abbreviations.value && *layer.expand_abbreviations.value ? "true" : "false",
       "false");
  show("dos-line-ends", layer.dos_line_ends, c.dos_line_ends.value.has_value(),
       layer.dos_line_ends.value && *layer.dos_line_ends.value ? "true" : "false", "false");
  show("tab-indent", layer.translate_tab_indent, c.translate_tab_indent.value.has_value(),
       layer.translate_tab_indent.value && *layer.translate_tab_indent.value ? "\"translate\""
                                                                             : "\"keep\"",
       "\"keep\"");
  show("conflict-style", layer.conflict_style, c.conflict_style.value.has_value(),
       layer.conflict_style.value && *layer.conflict_style.value == ConflictStyle::kDiff3
           ? "\"diff3\""
           : "\"merge\"",
       "\"merge\"");
  show("encoding", layer.encoding, c.encoding.value.has_value(),
       layer.encoding.value ? ShownString(*layer.encoding.value) : "",
       "\"cp437\" (UTF-8 when a file is in it)");
}

// The settings of `top` with `over` applied after them, as Apply applies
// layers: a select starts the selection afresh, an ignore takes rules from
// it, and every other setting takes the place of the one before.
FileSettingsLayer Over(const FileSettingsLayer& top, const FileSettingsLayer& over) {
  // Gives one layer where Apply gives final settings, so that the origins survive for
  // --show-config. A change to how layers combine must be made in both, or the settings shown are
  // not the ones used.
  FileSettingsLayer merged = top;
  if (over.select.value) {
    merged.select = over.select;
    // Without this, an ignore from `top` would still take rules away from the new select. With
    // `top` ignoring B and `over` selecting B, the result selects B and ignores nothing.
    merged.ignore = {};
  }
  // Comes after the select, so an ignore in `over` lands on the emptied one and is kept. Without a
  // new select the two are joined: {A} and {B} give {A, B}, and the origin names both places.
  if (over.ignore.value) {
    if (merged.ignore.value) {
      merged.ignore.Set(*merged.ignore.value | *over.ignore.value,
                        merged.ignore.origin + " and " + over.ignore.origin);
    } else {
      merged.ignore = over.ignore;
    }
  }
  if (over.min_severity.value) merged.min_severity = over.min_severity;
  if (over.expand_abbreviations.value) merged.expand_abbreviations = over.expand_abbreviations;
  if (over.dos_line_ends.value) merged.dos_line_ends = over.dos_line_ends;
  if (over.translate_tab_indent.value) merged.translate_tab_indent = over.translate_tab_indent;
  if (over.conflict_style.value) merged.conflict_style = over.conflict_style;
  if (over.encoding.value) merged.encoding = over.encoding;
  return merged;
}

// Sets `setting` of the whole run, unless the command line gave it, from
// the files that govern the operands (-1: none), which must all agree on it,
// also on leaving it unset.
template <typename T>
std::string AgreedSetting(const std::vector<ConfigurationFile>& files,
                          const std::vector<int>& governing, Setting<T> ConfigurationFile::*member,
                          const char* name, const char* option, Setting<T>& setting) {
  // A value from the command line settles it, so files that disagree do no harm then.
  if (setting.value) return "";
  // `of` returns a reference to this for the index -1, so it has to live as long as the lambda is
  // used.
  const Setting<T> none;
  auto of = [&](int file) -> const Setting<T>& {
    return file < 0 ? none : files[static_cast<std::size_t>(file)].*member;
  };
  auto named = [&](int file) {
    return file < 0 ? std::string("no configuration file")
                    : PrintableName(files[static_cast<std::size_t>(file)].path);
  };
  for (const int file : governing) {
    // Compares values, not origins: two files with `jobs = 4` agree, while `jobs = 4` against a
    // file without the key does not. Comparing each with the first is enough to prove all equal.
    if (of(file).value == of(governing[0]).value) continue;
    return std::string("prg2zarvo: ") + named(governing[0]) + " and " + named(file) +
           " do not agree on " + name + "; give " + option +
           " on the command line, or name one file with --config";
  }
  // Takes the first file's origin along with the value. `governing` must not be empty; Load sees
  // to that, since a run without operands gets ".".
  setting = of(governing[0]);
  return "";
}

}  // namespace

// Fills `*file` from `text`; `path` only serves for naming and is not opened. The error has no
// program name in front, which is left to the caller. After an error `*file` may be partly filled.
std::string ParseConfiguration(const std::string& path, std::string_view text,
                               ConfigurationFile* file) {
  file->path = path;
  // Has to be set before the tables are read, because a relative 'output-dir' is joined to it.
  file->directory = DirectoryOf(path);
  // A text of exactly the limit still passes.
  if (text.size() > kConfigurationLimit) {
    return PrintableName(path) + ": larger than " + std::to_string(kConfigurationLimit >> 20) +
           " MiB";
  }
  ConfigurationText ready;
  ConfigurationTextError unready;
  if (!PrepareConfigurationText(text, &ready, &unready)) {
    return PrintableName(path) + ":" + std::to_string(unready.line) + ":" +
           std::to_string(unready.column) + ": " + unready.reason;
  }
  // With exceptions off, the result holds either a table or an error and must be tested before the
  // table is used.
  toml::parse_result parsed = toml::parse(ready.ascii, path);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    // The parser's words may quote the file's own text.
    const std::string description(error.description());
    // Plain means bytes 0x20 to 0x7E only. A tab or a byte such as 0xC3 sends the description
    // through PrintableName, so that no control character from the file reaches the terminal.
    const bool plain = std::none_of(description.begin(), description.end(), [](char c) {
      const unsigned char u = static_cast<unsigned char>(c);
      return u < 0x20 || u >= 0x7F;
    });
    return Where(path, error.source(), ready) + ": " +
           (plain ? description : "the parser says " + PrintableName(description));
  }
  TableReader reader(path, ready, *file);
  return reader.Read(parsed.table(), file->settings, true);
}

// The check that Load hands to FindConfiguration. An empty answer lets the file or directory pass;
// other answers must read on after "is", as FindConfiguration builds "DIRECTORY is owned by
// another user" from them. The path is not needed here.
std::string OtherWritersOf(const std::string&, const FileInfo& info) {
  switch (WhoElseMayWrite(info)) {
    case OtherWriters::kNone:
      return "";
    case OtherWriters::kOwner:
      return "owned by another user";
    case OtherWriters::kGroup:
      return "writable by its group";
    case OtherWriters::kAll:
      return "writable by every user";
  }
  return "";
}

// Climbs from `start` until a file is accepted or the search ends. Finding nothing is no error:
// the result is "" either way, and `found->path` tells which it was. Files passed over on the way
// leave warnings. An error comes back only when a file that should be used can't be read.
std::string FindConfiguration(const std::string& start, const TrustCheck& trusted,
                              FoundConfiguration* found) {
  std::string directory = CleanPath(start);
  FileInfo here;
  if (PathInfo(directory, Links::kFollow, &here)) return "";
  // Why the directories passed so far could have been changed by someone
  // else, from the first one that could; empty while none could.
  std::string distrusted;
  for (;;) {
    // Once one directory fails the check, the reason stays for the rest of the climb: files
    // further up are passed over too, with this same reason, and `trusted` is not asked again
    // about directories.
    if (distrusted.empty()) {
      const std::string why = trusted(directory, here);
      if (!why.empty()) distrusted = PrintableName(directory) + " is " + why;
    }
    // In "." the name stays bare instead of being joined to the directory, so messages show it
    // plainly.
    const std::string candidate = directory == "." ? std::string(kConfigurationName)
                                                   : JoinPath(directory, kConfigurationName);
    FileInfo info;
    if (!PathInfo(candidate, Links::kFollow, &info)) {
      // Why the file is passed over, and whether by whom it could be written.
      std::string skipped = distrusted;
      bool untrusted = true;
      // Under a directory that failed, the file is not even opened; the warning is all that is
      // left of it.
      if (skipped.empty()) {
        const SystemError error =
            ReadRegularFile(candidate, kConfigurationLimit, &found->text, &info);
        // Something of that name that is no regular file is passed over and the climb goes on. The
        // hint about --config is left out then, since that option reads through the same function
        // and would fail as well.
        if (error.kind() == ErrorKind::kNotRegularFile || error.kind() == ErrorKind::kIsDirectory) {
          skipped = ErrorText(error);
          untrusted = false;
        } else if (error) {
          return FormatFileError(candidate, ErrorText(error));
        } else {
          // Asked after the read, so a file that fails the check has already filled `found->text`;
          // that is why the text is cleared below.
          const std::string why = trusted(candidate, info);
          if (why.empty()) {
            found->path = candidate;
            return "";
          }
          skipped = "it is " + why;
        }
        found->text.clear();
      }
      found->warnings.push_back(
          "prg2zarvo: warning: " + PrintableName(candidate) + ": not read: " + skipped +
          (untrusted ? " (--config names a file to be read whoever could write it)" : ""));
    }
    // A directory with an entry named .git is the last one searched. The test comes after the
    // candidate, so a configuration file beside .git is still found. Links are not followed and
    // the kind is not looked at: a directory, a plain file or a dangling link all end the climb.
    if (!PathInfo(JoinPath(directory, ".git"), Links::kNotFollowed, &info)) return "";
    // The parent is made from the name alone, so at the root "../.." would go on to "../../.." for
    // ever. Comparing the ids of the two directories is what ends the loop.
    const std::string parent = ParentOf(directory);
    FileInfo above;
    // The root is its own parent.
    if (PathInfo(parent, Links::kFollow, &above) || above.id == here.id) return "";
    directory = parent;
    // Moves on together with `directory`, so the next round checks the directory with its own
    // information and needs no second lookup.
    here = above;
  }
}

// For the file named by --config: unlike in FindConfiguration, nobody is asked who else could
// write it, and a file that can't be read is an error, not a warning.
std::string Configuration::ReadFile(const std::string& path, int* index) {
  std::string text;
  FileInfo info;
  const SystemError error = ReadRegularFile(path, kConfigurationLimit, &text, &info);
  if (error) return FormatFileError(path, ErrorText(error));
  return AddFile(path, text, index);
}

// Gives the index of the file in files_, adding it on first sight. Operands that share a file thus
// share one entry, and its warnings come once. Paths are compared as text. On an error nothing is
// added and `*index` is left alone.
std::string Configuration::AddFile(const std::string& path, const std::string& text, int* index) {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].path == path) {
      *index = static_cast<int>(i);
      return "";
    }
  }
  ConfigurationFile file;
  const std::string parse_error = ParseConfiguration(path, text, &file);
  if (!parse_error.empty()) return "prg2zarvo: " + parse_error;
  warnings_.insert(warnings_.end(), file.warnings.begin(), file.warnings.end());
  // Runs parallel to files_: matched_[i][t] belongs to table t of file i. It has to come before
  // the move below, which takes per_path out of `file`.
  matched_.emplace_back(file.per_path.size(), false);
  files_.push_back(std::move(file));
  *index = static_cast<int>(files_.size()) - 1;
  return "";
}

// To be called once, before the other methods, since it appends to the lists they read. The order
// of its steps matters: every file must be loaded before ResolveRunSettings can compare them and
// before OpenCodePages can gather their encodings.
std::string Configuration::Load(const Options& options) {
  if (options.select) command_line_.select.Set(*options.select, kCommandLine);
  if (options.ignore) command_line_.ignore.Set(*options.ignore, kCommandLine);
  if (options.min_severity) command_line_.min_severity.Set(*options.min_severity, kCommandLine);
  // This switch can only turn the setting on: when it is absent the layer stays unset and a file's
  // value counts. The same holds for the next one.
  if (options.expand_abbreviations) command_line_.expand_abbreviations.Set(true, kCommandLine);
  if (options.dos_line_ends) command_line_.dos_line_ends.Set(true, kCommandLine);
  if (options.tab_indent) command_line_.translate_tab_indent.Set(*options.tab_indent, kCommandLine);
  if (options.conflict_style)
    command_line_.conflict_style.Set(*options.conflict_style, kCommandLine);
  if (!options.encoding.empty()) command_line_.encoding.Set(options.encoding, kCommandLine);
  if (!options.output_dir.empty()) output_dir_setting_.Set(options.output_dir, kCommandLine);
  // 0 means that the option was not given, so the files may decide.
  if (options.jobs > 0) jobs_setting_.Set(options.jobs, kCommandLine);
  if (options.fail_on) fail_on_setting_.Set(*options.fail_on, kCommandLine);
  if (options.max_work_left) max_work_left_setting_.Set(*options.max_work_left, kCommandLine);
  if (const SystemError error = CurrentDirectory(&current_directory_)) {
    return "prg2zarvo: current directory: " + ErrorText(error);
  }

  command_exclude_ = options.exclude;
  std::vector<std::string> operands = options.paths;
  // Without operands the current directory is searched, and the lists below get an entry for it
  // like for any other.
  if (operands.empty()) operands.push_back(".");
  for (const std::string& operand : operands) {
    FileInfo info;
    // One entry for each operand, in order: true for an existing directory. Excluded looks here,
    // since only files found in a tree can be excluded.
    operand_trees_.push_back(operand != "-" && !operand.empty() && operand[0] != '@' &&
                             !PathInfo(operand, Links::kFollow, &info) &&
                             info.kind == FileKind::kDirectory);
  }
  int named = -1;
  if (!options.config_file.empty()) {
    const std::string error = ReadFile(options.config_file, &named);
    if (!error.empty()) return error;
  }
  for (const std::string& operand : operands) {
    // With --config every operand gets that one file. Otherwise -1 stays unless the search finds a
    // file.
    int index = named;
    if (options.config_file.empty() && !options.no_config) {
      FoundConfiguration found;
      std::string error = FindConfiguration(OperandDirectory(operand), OtherWritersOf, &found);
      for (std::string& warning : found.warnings) {
        // Operands below a common directory climb through the same parents and meet the same
        // files, so a warning is kept only once.
        if (std::find(warnings_.begin(), warnings_.end(), warning) == warnings_.end()) {
          warnings_.push_back(std::move(warning));
        }
      }
      if (error.empty() && !found.path.empty()) error = AddFile(found.path, found.text, &index);
      if (!error.empty()) return error;
    }
    operand_files_.push_back(index);
    // Groups the operands by governing file, in the order the files first turn up; -1 forms a
    // group too. If a, b and c get files 0, -1 and 0, the groups are 0 with a and c, then -1 with
    // b.
    auto it = std::find_if(governing_.begin(), governing_.end(),
                           [index](const Governing& g) { return g.file == index; });
    if (it == governing_.end()) it = governing_.insert(governing_.end(), {index, {}});
    it->operands.push_back(operand);
  }
  std::string error = ResolveRunSettings();
  if (error.empty()) error = OpenCodePages();
  return error;
}

// Settles the four run-wide settings, each from the command line or from the agreement of all
// governing files. The first disagreement ends the checks, and its message is what Load returns.
std::string Configuration::ResolveRunSettings() {
  std::vector<int> governing;
  for (const Governing& g : governing_) governing.push_back(g.file);
  std::string error = AgreedSetting(files_, governing, &ConfigurationFile::output_dir, "output-dir",
                                    "-o DIR", output_dir_setting_);
  if (error.empty()) {
    error =
        AgreedSetting(files_, governing, &ConfigurationFile::jobs, "jobs", "-j N", jobs_setting_);
  }
  if (error.empty()) {
    error = AgreedSetting(files_, governing, &ConfigurationFile::fail_on, "fail-on",
                          "--fail-on=LEVEL", fail_on_setting_);
  }
  if (error.empty()) {
    error = AgreedSetting(files_, governing, &ConfigurationFile::max_work_left, "max-work-left",
                          "--max-work-left=N", max_work_left_setting_);
  }
  // The values for "not set": an empty directory means beside the sources, and 0 jobs means one
  // per core, as AppendRunSettings words them.
  output_dir_ = output_dir_setting_.value.value_or("");
  jobs_ = jobs_setting_.value.value_or(0);
  return error;
}

// The fields are filled by position, so this list follows the order in RunSettings. project_roots
// gets one entry for each operand, and an empty string where no file governs it, so that it can be
// indexed by operand number.
RunSettings Configuration::run_settings() const {
  RunSettings run{output_dir_, jobs_, fail_on(), max_work_left(), {}, current_directory_};
  for (const int index : operand_files_) {
    run.project_roots.push_back(
        index < 0
            ? std::string()
            : AbsolutePath(current_directory_, files_[static_cast<std::size_t>(index)].directory));
  }
  return run;
}

// Opens every encoding named anywhere, also one in a table that may match nothing or that the
// command line overrides. So a wrong name is reported at the start, and CodePageNamed finds each
// page already open.
std::string Configuration::OpenCodePages() {
  std::vector<const Setting<std::string>*> encodings = {&command_line_.encoding};
  for (const ConfigurationFile& file : files_) {
    encodings.push_back(&file.settings.encoding);
    for (const PathTable& table : file.per_path) encodings.push_back(&table.settings.encoding);
  }
  for (const Setting<std::string>* encoding : encodings) {
    // A name that several places use is opened once; the first place to name it is the one an
    // error cites.
    if (!encoding->value || code_pages_.count(*encoding->value) > 0) continue;
    std::unique_ptr<CodePage> page = CodePage::Open(*encoding->value);
    if (page == nullptr) {
      // An origin in a file is a place worth citing; that of the command line is left out.
      return "prg2zarvo: " +
             (encoding->origin == kCommandLine ? std::string() : encoding->origin + ": ") +
             "unknown code page " + Quoted(*encoding->value);
    }
    code_pages_.emplace(*encoding->value, std::move(page));
  }
  return "";
}

const CodePage* Configuration::CodePageNamed(const Setting<std::string>& encoding) const {
  if (!encoding.value) return nullptr;
  // at() relies on OpenCodePages having opened this name. Null, returned above, means that no
  // layer names an encoding.
  return code_pages_.at(*encoding.value).get();
}

// Tells whether a glob leaves out a file found in a directory operand. A file that is itself an
// operand is never left out, and neither is standard input.
bool Configuration::Excluded(const SourceFile& file) const {
  if (file.standard_input || file.operand >= operand_trees_.size() ||
      !operand_trees_[file.operand]) {
    return false;
  }
  // Globs from the command line are matched against the path as it was found. Those of a
  // configuration file are matched below against the path relative to that file's directory: with
  // the file in proj, proj/old/a is tested as "old/a".
  for (const std::string& glob : command_exclude_) {
    if (GlobMatches(glob, file.path)) return true;
  }
  const int index = operand_files_[file.operand];
  if (index < 0) return false;
  const ConfigurationFile& config = files_[static_cast<std::size_t>(index)];
  if (!config.exclude.value) return false;
  const std::optional<std::string> relative =
      RelativeTo(AbsolutePath(current_directory_, config.directory),
                 AbsolutePath(current_directory_, file.path));
  // A path that can't be expressed relative to the configuration's directory is matched by none of
  // its globs.
  if (!relative) return false;
  for (const std::string& glob : *config.exclude.value) {
    if (GlobMatches(glob, *relative)) return true;
  }
  return false;
}

// Layers the file's top level, its matching per-path tables in file order and the command line,
// and returns the result. Files with the same layers share one object. It is not const because it
// also records which tables matched, for UnmatchedTables.
const FileSettings* Configuration::SettingsOf(const SourceFile& file) {
  const int index = file.operand < operand_files_.size() ? operand_files_[file.operand] : -1;
  std::vector<const FileSettingsLayer*> layers;
  // Names the combination of layers: file 0 with three tables of which the first and third match
  // gives "0:101", and no configuration file gives "-1:". The command line is the same for every
  // file, so it has no part in the key.
  std::string key = std::to_string(index) + ":";
  if (index >= 0) {
    const ConfigurationFile& config = files_[static_cast<std::size_t>(index)];
    layers.push_back(&config.settings);
    // Standard input has no path to match, so it gets no per-path table, just the top level and
    // the command line.
    const std::optional<std::string> relative =
        file.standard_input ? std::nullopt
                            : RelativeTo(AbsolutePath(current_directory_, config.directory),
                                         AbsolutePath(current_directory_, file.path));
    for (std::size_t t = 0; t < config.per_path.size(); ++t) {
      const PathTable& table = config.per_path[t];
      const bool matches = relative && GlobMatches(table.glob, *relative);
      key += matches ? '1' : '0';
      if (matches) {
        layers.push_back(&table.settings);
        matched_[static_cast<std::size_t>(index)][t] = true;
      }
    }
  }
  const auto made = made_.find(key);
  if (made != made_.end()) return made->second;
  // Last, so that it wins over the layers before it.
  layers.push_back(&command_line_);
  // made_ and the callers keep pointers to these objects, so settings_ must be a container that
  // leaves its elements in place as it grows.
  FileSettings& settings = settings_.emplace_back();
  Setting<std::string> encoding;
  for (const FileSettingsLayer* layer : layers) {
    Apply(*layer, settings);
    // Only the name is carried along here; the page is looked up once, after the last layer that
    // sets an encoding has won.
    if (layer->encoding.value) encoding = layer->encoding;
  }
  settings.code_page = CodePageNamed(encoding);
  made_.emplace(key, &settings);
  return &settings;
}

namespace {

// Words a setting the way the user wrote it: "--max-work-left=5" for an option, or "max-work-left
// = 5 in" and the place for a file.
template <typename T>
std::string Named(const Setting<T>& setting, const char* key, const std::string& value) {
  if (setting.origin == kCommandLine) return std::string("--") + key + "=" + value;
  return std::string(key) + " = " + value + " in " + setting.origin;
}

}  // namespace

std::string Configuration::fail_on_named() const {
  const std::string level(
      MinimumSeverityName(fail_on_setting_.value.value_or(MinimumSeverity::kError)));
  // A level is quoted only in the file's form, as TOML has it there; on the command line it stands
  // bare.
  return Named(fail_on_setting_, "fail-on",
               fail_on_setting_.origin == kCommandLine ? level : ShownString(level));
}

std::string Configuration::max_work_left_named() const {
  return Named(max_work_left_setting_, "max-work-left",
               std::to_string(max_work_left_setting_.value.value_or(0)));
}

// Warns of per-path tables that matched nothing. It reads the marks SettingsOf leaves, so it says
// something useful only after that has been called for the program files.
std::vector<std::string> Configuration::UnmatchedTables() const {
  std::vector<std::string> lines;
  for (const Governing& governing : governing_) {
    if (governing.file < 0) continue;
    const std::size_t index = static_cast<std::size_t>(governing.file);
    const ConfigurationFile& file = files_[index];
    const std::string directory = AbsolutePath(current_directory_, file.directory);
    // True when some operand is the configuration's own directory or one above it, so that all of
    // its tree was searched. With the file in proj and only proj/sub as operand, a table for
    // another directory could not match, and a warning would mislead.
    const bool searched = std::any_of(
        governing.operands.begin(), governing.operands.end(), [&](const std::string& o) {
          FileInfo info;
          if (o == "-" || o.empty() || o[0] == '@' || PathInfo(o, Links::kFollow, &info) ||
              info.kind != FileKind::kDirectory) {
            return false;
          }
          const std::string operand = AbsolutePath(current_directory_, o);
          return operand == directory || RelativeTo(operand, directory).has_value();
        });
    if (!searched) continue;
    for (std::size_t t = 0; t < file.per_path.size(); ++t) {
      if (matched_[index][t]) continue;
      lines.push_back("prg2zarvo: warning: " + file.per_path[t].origin + ": [per-path." +
                      ShownString(file.per_path[t].glob) + "] matches no program file found");
    }
  }
  return lines;
}

// Shows the settled values, which are the same for each group of operands, with words in place of
// the values that stand for "not set".
void Configuration::AppendRunSettings(std::string& out) const {
  AppendShown("output-dir = " + (output_dir_.empty() ? std::string("\"\" (beside the sources)")
                                                     : ShownString(output_dir_)),
              output_dir_setting_.value ? output_dir_setting_.origin : "default", out);
  AppendShown("jobs = " + (jobs_ == 0 ? std::string("0 (one per core)") : std::to_string(jobs_)),
              jobs_setting_.value ? jobs_setting_.origin : "default", out);
  AppendShown("fail-on = " + ShownString(std::string(MinimumSeverityName(
                                 fail_on_setting_.value.value_or(MinimumSeverity::kError)))),
              fail_on_setting_.value ? fail_on_setting_.origin : "default", out);
  AppendShown("max-work-left = " + (max_work_left_setting_.value
                                        ? std::to_string(*max_work_left_setting_.value)
                                        : std::string("none (no limit)")),
              max_work_left_setting_.value ? max_work_left_setting_.origin : "default", out);
}

// Operands in a group are shown in two ways. Trees get the top-level settings together, then each
// per-path table as written, since which ones apply differs by file. A program file gets a single
// list, with the tables that match it already merged in.
std::string Configuration::ShowGoverning(const Governing& governing) const {
  const ConfigurationFile* file =
      governing.file < 0 ? nullptr : &files_[static_cast<std::size_t>(governing.file)];
  const std::string from = file == nullptr ? " (no configuration file)\n"
                                           : " (from " + PrintableName(file->path) + ")\n";
  // A program file named alone is shown the settings that apply to it.
  std::vector<std::string> trees;
  std::vector<std::string> programs;
  for (const std::string& operand : governing.operands) {
    FileInfo info;
    // Whatever is not an existing non-directory counts as a tree here, also "-", an operand
    // starting with '@' and a name that can't be looked up.
    const bool program = operand != "-" && !operand.empty() && operand[0] != '@' &&
                         !PathInfo(operand, Links::kFollow, &info) &&
                         info.kind != FileKind::kDirectory;
    (program ? programs : trees).push_back(operand);
  }
  std::string out;
  if (!trees.empty()) {
    out = "# settings for";
    for (const std::string& operand : trees) out += " " + PrintableName(operand);
    out += from;
    const FileSettingsLayer top =
        Over(file != nullptr ? file->settings : FileSettingsLayer(), command_line_);
    // `top` already includes the command line, so none is passed to mark overrides. The tables
    // below are passed unmerged together with the command line, so their overridden settings are
    // marked.
    AppendLayer(top, nullptr, true, out);
    std::vector<std::string> globs;
    std::string origin;
    if (file != nullptr && file->exclude.value) {
      globs = *file->exclude.value;
      origin = file->exclude.origin;
    }
    if (!command_exclude_.empty()) {
      // The globs of the command line add to the file's and don't replace them, just as Excluded
      // tries both, so the origin may name both.
      globs.insert(globs.end(), command_exclude_.begin(), command_exclude_.end());
      origin += origin.empty() ? kCommandLine : std::string(" and ") + kCommandLine;
    }
    std::string shown = "exclude = [";
    for (const std::string& glob : globs) {
      shown += (shown.back() == '[' ? "" : ", ") + ShownString(glob);
    }
    AppendShown(shown + "]", origin.empty() ? "default" : origin, out);
    AppendRunSettings(out);
    if (file != nullptr) {
      for (const PathTable& table : file->per_path) {
        out += "\n";
        AppendShown("[per-path." + ShownString(table.glob) + "]", table.origin, out);
        // Lists only what the table itself sets; defaults would wrongly look like settings of the
        // table.
        AppendLayer(table.settings, &command_line_, false, out);
      }
    }
  }
  for (const std::string& program : programs) {
    if (!out.empty()) out += "\n";
    out += "# settings for " + PrintableName(program) + from;
    FileSettingsLayer layered = file != nullptr ? file->settings : FileSettingsLayer();
    if (file != nullptr) {
      const std::optional<std::string> relative =
          RelativeTo(AbsolutePath(current_directory_, file->directory),
                     AbsolutePath(current_directory_, program));
      for (const PathTable& table : file->per_path) {
        // Must match and stack the tables as SettingsOf does, in file order and with the command
        // line last, or the settings shown would differ from those used.
        if (relative && GlobMatches(table.glob, *relative)) layered = Over(layered, table.settings);
      }
    }
    AppendLayer(Over(layered, command_line_), nullptr, true, out);
    AppendRunSettings(out);
  }
  return out;
}

std::string Configuration::Show() const {
  std::string out;
  for (const Governing& governing : governing_) {
    // A blank line goes between groups, not before the first.
    if (!out.empty()) out += "\n";
    out += ShowGoverning(governing);
  }
  return out;
}

}  // namespace prg2zarvo
