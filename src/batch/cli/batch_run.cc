#include "batch/cli/batch_run.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/config/configuration.h"
#include "batch/config/discovery.h"
#include "batch/config/empty_output_directories.h"
#include "batch/config/printing.h"
#include "batch/config/recorded_elsewhere.h"
#include "batch/core/exit_status.h"
#include "batch/core/file_error.h"
#include "batch/core/summary.h"
#include "batch/job/job.h"
#include "batch/job/runner.h"
#include "batch/report/baseline.h"
#include "batch/report/report_outputs.h"
#include "batch/report/report_targets.h"
#include "batch/report/result_printer.h"
#include "batch/report/work_history.h"
#include "batch/site/html_site.h"
#include "batch/state/orphans.h"
#include "batch/state/output_state.h"
#include "batch/state/settings_check.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/process_limits.h"
#include "platform/processors.h"
#include "platform/standard_streams.h"
#include "platform/temporary_file.h"
#include "rules/rule.h"

namespace prg2zarvo {

namespace {

// Open files a run keeps for itself (the standard streams, reports, the
// review site's page being written, a spill file of the printer), besides
// the output directories' locks, and those a job may hold at once (its
// source, the existing output, the temporary output and its directory,
// spill files, its review page, and for an edited output its base, the
// merged text and the copy kept of the edit).
constexpr std::size_t kFilesOfTheRun = 12;
constexpr std::size_t kFilesPerJob = 10;
// Address space a run takes for itself (the program, its first heap, the
// stacks of the committing and cleanup threads), and what a job's thread
// takes (its stack and its buffers).
constexpr std::size_t kAddressSpaceOfTheRun = 32 << 20;
constexpr std::size_t kAddressSpacePerJob = 16 << 20;
// The address space the allocator reserves for each pool of its own.
constexpr std::size_t kAllocatorPoolReserve = std::size_t{64} << 20;

// How many of `per_job` fit in `limit` once `reserved` is taken; `wanted`
// when there is no limit.
std::size_t JobsThatFit(std::size_t limit, std::size_t reserved, std::size_t per_job,
                        std::size_t wanted) {
  if (limit == 0) return wanted;
  return limit > reserved ? (limit - reserved) / per_job : 0;
}

// The jobs the process's limits let run at once, at most `wanted` and at
// least one, when the run holds `held` files open besides its own (the
// output directories' locks, the spill files of the review site's rule
// pages): a job that finds no descriptor or no memory left fails where one
// job fewer would not.
int JobsTheLimitsAllow(int wanted, std::size_t held) {
  const std::size_t most = static_cast<std::size_t>(wanted);
  const std::size_t jobs =
      std::min(JobsThatFit(OpenFileLimit(), kFilesOfTheRun + held, kFilesPerJob, most),
               JobsThatFit(AddressSpaceLimit(), kAddressSpaceOfTheRun, kAddressSpacePerJob, most));
  return static_cast<int>(std::clamp<std::size_t>(jobs, 1, most));
}

// A run, phase by phase. Each phase prints the errors it meets as they come
// (see Fail); a run that met one ends with kExitSomeFileFailed.
class BatchRun {
 public:
  BatchRun(const Options& options, const BatchSettings& settings)
      : options_(options), new_file_mode_(NewFilePermissions()) {
    context_.options = &options_;
    context_.new_file_mode = new_file_mode_;
    context_.spill_memory = settings.spill_memory;
  }

  int Run() {
    if (!Configure()) return kExitUsage;
    Discover();
    if (!CheckReportTargets()) return kExitUsage;
    if (!LoadState()) return kExitSomeFileFailed;
    OpenSite();
    OpenReports();
    ConvertFiles();
    // Before this run's entry joins the histories.
    if (!options_.dry_run) last_runs_ = history_.LastEntries();
    SaveManifests();
    FinishSite();
    FinishReports();
    PrintSummary();
    CheckGates();
    return failed_ ? kExitSomeFileFailed : kExitOk;
  }

  // Called on another thread when a signal stops the run: what was put in
  // place is recorded, and nothing more is.
  void Interrupted() { states_.StopAndSave(new_file_mode_); }

 private:
  // A directory without a program file is worth a message, and a run that
  // found nothing at all to convert has failed: the operands were likely wrong.
  void Discover() {
    discovery_ = DiscoverSources(options_, run_);
    const std::size_t found = discovery_.files.size();
    discovery_.files.erase(
        std::remove_if(discovery_.files.begin(), discovery_.files.end(),
                       [this](const SourceFile& file) { return configuration_.Excluded(file); }),
        discovery_.files.end());
    if (found > 0 && discovery_.files.empty()) {
      PrintError("prg2zarvo: every program file found is excluded (exclude, --exclude)\n");
    }
    for (SourceFile& file : discovery_.files) file.settings = configuration_.SettingsOf(file);
    if (options_.verbosity >= -1) {
      for (const std::string& line : configuration_.UnmatchedTables()) PrintError(line + "\n");
    }
    SkipOutputsRecordedElsewhere(discovery_.files, run_);
    context_.source_ids = &discovery_.source_ids;
    for (const std::string& operand : discovery_.empty_operands) {
      PrintError(FormatFileError(operand, "no program file (*.prg) found in it") + "\n");
    }
    if (discovery_.files.empty()) failed_ = true;
  }

  // No report, review site or diff takes the place of a source, an output
  // or the state: false, after saying so, when one would.
  bool CheckReportTargets() {
    const std::vector<std::string> refused =
        RefusedReportTargets(options_, discovery_.files, discovery_.source_ids);
    for (const std::string& error : refused) PrintError(error + "\n");
    return refused.empty();
  }

  // The settings of the command line over those of the configuration
  // files; false after a usage error.
  bool Configure() {
    const std::string error = configuration_.Load(options_);
    if (options_.verbosity >= -1) {
      for (const std::string& warning : configuration_.warnings()) PrintError(warning + "\n");
    }
    if (!error.empty()) {
      PrintError(error + "\n");
      return false;
    }
    run_ = configuration_.run_settings();
    if (!options_.baseline.empty()) {
      BaselineItems items;
      const std::string baseline_error = ReadBaseline(options_.baseline, &items);
      if (!baseline_error.empty()) {
        PrintError(baseline_error + "\n");
        return false;
      }
      baseline_gate_.emplace(std::move(items));
    }
    return true;
  }

  // The files are converted in groups of consecutive files whose output
  // directories' locks the run can hold open at once, with room left for
  // the jobs; mostly all of them are one group.
  void GroupByLocks() {
    const std::size_t limit = OpenFileLimit();
    const std::size_t reserved =
        kFilesOfTheRun + (options_.html_dir.empty() ? 0 : kReportedRuleCount);
    locks_at_once_ = writes_nothing() || limit == 0
                         ? discovery_.files.size() + 1
                         : std::max<std::size_t>(1, (limit > reserved ? limit - reserved : 0) / 2);
    std::set<std::string> directories;
    std::size_t start = 0;
    for (std::size_t i = 0; i < discovery_.files.size(); ++i) {
      const SourceFile& file = discovery_.files[i];
      if (!file.error.empty() || !file.skipped.empty() || file.standard_input) continue;
      if (directories.count(file.output_directory) > 0) continue;
      if (directories.size() == locks_at_once_) {
        groups_.push_back({start, i});
        start = i;
        directories.clear();
      }
      directories.insert(file.output_directory);
    }
    groups_.push_back({start, discovery_.files.size()});
    group_directories_ = directories.size();
  }

  // The files of group `g`.
  SourceFileRange GroupFiles(std::size_t g) const {
    const std::size_t size = groups_[g].second - groups_[g].first;
    return {size == 0 ? nullptr : discovery_.files.data() + groups_[g].first, size};
  }

  // The output directories' states of a group are locked and read before
  // any of its jobs starts; false when another run holds one and the run
  // must not wait.
  bool LoadState(std::size_t g = 0) {
    bool refused = false;
    if (g == 0) {
      GroupByLocks();
      empty_directories_ = FindEmptyOutputDirectories(options_, run_, discovery_.files);
      // A run that locks nothing, or has no limit, needs no groups.
      const bool limited = !writes_nothing() && OpenFileLimit() != 0;
      orphans_by_group_ =
          groups_.size() > 1 ||
          (limited && group_directories_ + empty_directories_.size() > locks_at_once_);
      if (orphans_by_group_ && !AddOrphansByGroup()) return false;
    }
    // Without groups the output directories that receive no file are read
    // with the files', for the orphans they hold.
    const bool with_empty = g == 0 && !orphans_by_group_;
    Fail(states_.Open(
        GroupFiles(g), writes_nothing(), lock_wait(), &refused,
        with_empty ? SourceFileRange(empty_directories_) : SourceFileRange(nullptr, 0)));
    // Each group's are said once: the lists grow with every group.
    const std::vector<std::string>& warnings = states_.warnings();
    if (options_.verbosity >= -1) {
      for (std::size_t i = warnings_shown_; i < warnings.size(); ++i) {
        PrintError(warnings[i] + "\n");
      }
    }
    warnings_shown_ = warnings.size();
    const std::vector<std::string>& notes = states_.notes();
    if (options_.verbosity >= 0) {
      for (std::size_t i = notes_shown_; i < notes.size(); ++i) PrintError(notes[i] + "\n");
    }
    notes_shown_ = notes.size();
    context_.states = &states_;
    if (!refused) CheckSettings(g);
    if (!refused && with_empty) AddOrphans();
    return !refused;
  }

  LockWait lock_wait() const { return options_.no_wait ? LockWait::kDoNotWait : LockWait::kWait; }

  // The outputs whose sources are gone are listed with the files, after
  // them, when the run locks all its output directories at once.
  void AddOrphans() {
    orphans_ = FindOrphans(discovery_.files, states_, empty_directories_);
    if (orphans_.empty()) return;
    // Those of a directory that receives no file have the settings of
    // their own path.
    for (SourceFile& orphan : orphans_) {
      if (orphan.settings == nullptr) orphan.settings = configuration_.SettingsOf(orphan);
    }
    discovery_.files.insert(discovery_.files.end(), orphans_.begin(), orphans_.end());
    groups_.back().second = discovery_.files.size();
    context_.orphans = &orphans_;
  }

  // A run of several groups looks for the orphans before any job runs (the
  // printer and the jobs know the files by their places): each group's
  // directories are locked and read in turn, and then those that receive no
  // file, as many at a time as a group locks. A group's orphans follow its
  // files, and those of the directories that receive none make groups of
  // their own, so that each is reported under its directory's lock as the
  // files are. What reading a state says is said when the group is loaded
  // again to run. False when a lock is held by another run and not waited
  // for.
  bool AddOrphansByGroup() {
    std::vector<std::vector<SourceFile>> found;
    std::set<std::string> seen;  // the outputs found, once each
    const auto look = [&](SourceFileRange files, SourceFileRange empty) {
      bool refused = false;
      const std::vector<std::string> errors =
          states_.Open(files, writes_nothing(), lock_wait(), &refused, empty);
      if (refused) {
        Fail(errors);
        return false;
      }
      std::vector<SourceFile> orphans;
      for (SourceFile& orphan : FindOrphans(files, states_, empty)) {
        if (!seen.insert(orphan.output_path).second) continue;
        if (orphan.settings == nullptr) orphan.settings = configuration_.SettingsOf(orphan);
        orphans.push_back(std::move(orphan));
      }
      found.push_back(std::move(orphans));
      Fail(states_.Close(new_file_mode_));
      return true;
    };
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (!look(GroupFiles(g), {nullptr, 0})) return false;
    }
    for (std::size_t at = 0; at < empty_directories_.size(); at += locks_at_once_) {
      const std::size_t size = std::min(locks_at_once_, empty_directories_.size() - at);
      if (!look({nullptr, 0}, {empty_directories_.data() + at, size})) return false;
    }
    // Said when each group is read to run.
    warnings_shown_ = states_.warnings().size();
    std::vector<SourceFile> files;
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    for (std::size_t g = 0; g < found.size(); ++g) {
      const std::size_t start = files.size();
      if (g < groups_.size()) {
        for (std::size_t i = groups_[g].first; i < groups_[g].second; ++i) {
          files.push_back(std::move(discovery_.files[i]));
        }
      } else if (found[g].empty()) {
        continue;
      }
      for (const SourceFile& orphan : found[g]) orphans_.push_back(orphan);
      for (SourceFile& orphan : found[g]) files.push_back(std::move(orphan));
      groups.push_back({start, files.size()});
    }
    discovery_.files = std::move(files);
    groups_ = std::move(groups);
    if (!orphans_.empty()) context_.orphans = &orphans_;
    return true;
  }

  // Outputs recorded with other settings than the run's are named before
  // any of the group's jobs writes, and left alone unless accepted: with
  // --accept-settings, or by giving the setting on the command line.
  void CheckSettings(std::size_t g) {
    const SettingsChange change = options_.command == Command::kStatus ? SettingsChange::kReport
                                  : options_.accept_settings           ? SettingsChange::kAccept
                                                                       : SettingsChange::kRefuse;
    OutputSettings on_command_line;
    on_command_line.expand_abbreviations = options_.expand_abbreviations;
    on_command_line.dos_line_ends = options_.dos_line_ends;
    on_command_line.translate_tab_indent = options_.tab_indent.has_value();
    // Whether an output would change is found by converting its source in
    // a dry run, which writes nothing and reports nothing.
    Options dry = options_;
    dry.command = Command::kConvert;
    dry.dry_run = true;
    dry.diff = false;
    JobContext context = context_;
    context.options = &dry;
    context.pages = nullptr;
    context.orphans = nullptr;
    const auto would_change = [&context](const SourceFile& file) {
      const FileStatus status = ConvertFile(file, context).status;
      return status != FileStatus::kUnchanged && status != FileStatus::kEdited;
    };
    const std::vector<std::string> lines = CheckRecordedSettings(
        discovery_.files.data() + groups_[g].first, groups_[g].second - groups_[g].first, states_,
        change, on_command_line, would_change);
    if (options_.verbosity < -1) return;
    for (const std::string& line : lines) PrintError(line + "\n");
  }

  // The review site is written also in a dry run: it is a report, like
  // --report, and writes no output. A directory that cannot be made costs
  // the site, not the conversion.
  void OpenSite() {
    if (options_.html_dir.empty()) return;
    site_.emplace(options_.html_dir, discovery_.files, new_file_mode_, options_.dry_run);
    const std::string error = site_->Open();
    if (!error.empty()) {
      Fail(error);
      site_.reset();
      return;
    }
    context_.pages = &*site_;
  }

  // A SARIF report names the working directory as the root of the relative
  // paths, and links each rule to its section of the review site's rules
  // page when there is a site.
  void OpenReports() {
    SarifLinks links;
    if (CurrentDirectory(&links.base_directory)) links.base_directory.clear();
    if (site_ && !links.base_directory.empty()) {
      const std::string& site = options_.html_dir;
      links.rules_page = CleanPath(JoinPath(site[0] == '/' ? std::string() : links.base_directory,
                                            JoinPath(site, "rules.html")));
    }
    links.open_items = options_.command == Command::kStatus;
    reports_.Open(options_.reports, options_.dry_run, links);
  }

  void ConvertFiles() {
    // By default one job for each processor the run may use: a run pinned
    // to some (taskset, a container's CPU set) gets no more jobs than those.
    const int wanted = run_.jobs > 0 ? run_.jobs : ProcessorsAvailable();
    // The site may keep a spill file for the occurrences of each rule.
    const std::size_t locks = groups_.size() == 1 ? states_.locks_held() : locks_at_once_;
    const int jobs =
        JobsTheLimitsAllow(std::max(wanted, 1), locks + (site_ ? kReportedRuleCount : 0));
    // Under an address-space limit the threads share the allocator's pools,
    // as many as a quarter of the limit holds of their reservations, so that
    // a pool reserved for a thread does not take the room the jobs were
    // counted by.
    if (const std::size_t limit = AddressSpaceLimit(); limit != 0) {
      LimitAllocatorPools(static_cast<int>(
          std::clamp<std::size_t>(limit / 4 / kAllocatorPoolReserve, 1, jobs + 2)));
    }
    // One file alone gets the threads to itself (the conversion loop takes no
    // more than it can use).
    if (discovery_.files.size() == 1) context_.threads_per_file = std::max(jobs, 1);
    PrinterChoices choices;
    choices.show_progress = options_.verbosity >= 0 && IsTerminal(StandardStream::kError);
    choices.color = ColorDiagnostics(options_.color);
    choices.keep_records = site_.has_value();
    // -q shows warnings and worse, -qq only errors; -v every file's own
    // notes about the whole file.
    choices.shown = options_.verbosity >= 0    ? MinimumSeverity::kNote
                    : options_.verbosity == -1 ? MinimumSeverity::kWarning
                                               : MinimumSeverity::kError;
    choices.each_file_note = options_.verbosity > 0;
    // A dry run writes no output for the place to be found in.
    choices.output_places = !options_.dry_run;
    const bool show_progress = choices.show_progress;
    printer_ = std::make_unique<ResultPrinter>(discovery_.files, reports_.writers(), choices);
    if (options_.command == Command::kStatus) printer_->set_work_listing(options_.verbosity >= 0);
    if (baseline_gate_) {
      printer_->AddResultObserver(
          [this](const SourceFile&, const FileResult& result) { baseline_gate_->Add(result); });
    }
    printer_->AddResultObserver(
        [this](const SourceFile& file, const FileResult& result) { history_.Add(file, result); });
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      // A group's records are saved and its locks let go before the next
      // group's are taken.
      if (g > 0) {
        Fail(states_.Close(new_file_mode_));
        if (!LoadState(g)) {
          failed_ = true;
          break;
        }
      }
      const std::size_t first = groups_[g].first;
      const std::vector<std::string> sync_errors = RunJobs(
          GroupFiles(g), context_, states_, jobs,
          [this, first](std::size_t index, FileResult result) {
            if (site_) {
              const std::string error = site_->AddOccurrences(result);
              if (!error.empty()) Fail(error);
            }
            printer_->Print(first + index, std::move(result));
          },
          show_progress ? std::function<void()>([this] { printer_->Waiting(); }) : nullptr);
      Fail(sync_errors);
    }
    printer_->Finish();
    if (printer_->failed()) failed_ = true;
  }

  // Written only now that every output it names is on disk: after a crash
  // a manifest never vouches for an output that did not reach the disk.
  void SaveManifests() {
    if (writes_nothing()) return;
    Fail(states_.Save(new_file_mode_));
    Fail(history_.Save(Today(), new_file_mode_));
  }

  // A dry run and --status write no output and no state.
  bool writes_nothing() const { return options_.dry_run || options_.command == Command::kStatus; }

  // --fail-on and --max-work-left: the run fails for what it found.
  void CheckGates() {
    const std::optional<Severity> worst = printer_->worst_severity();
    // Against a baseline only what is new counts, at --fail-on's severity.
    if (baseline_gate_) {
      const std::string failures = baseline_gate_->Failures(run_.fail_on, options_.baseline);
      if (!failures.empty()) {
        PrintError(failures);
        failed_ = true;
      }
    } else if (run_.fail_on && worst &&
               static_cast<int>(*worst) >= static_cast<int>(*run_.fail_on)) {
      PrintError("prg2zarvo: a diagnostic of severity " + std::string(SeverityName(*worst)) +
                 " was reported (" + configuration_.fail_on_named() + ")\n");
      failed_ = true;
    }
    const long work_left = printer_->summary().work_left;
    if (run_.max_work_left && work_left > *run_.max_work_left) {
      PrintError("prg2zarvo: " + GroupedNumber(work_left) +
                 " open items are left in the outputs, more than " +
                 configuration_.max_work_left_named() + "\n");
      failed_ = true;
    }
  }

  // The index goes last, so that it links only pages that exist.
  void FinishSite() {
    if (site_) Fail(site_->Finish(printer_->records(), history_.Runs()));
  }

  void FinishReports() { Fail(reports_.Finish(printer_->summary(), run_errors_, new_file_mode_)); }

  void PrintSummary() {
    PrintError(printer_->FileNoteCounts());
    if (options_.verbosity >= -1) {
      PrintError(FormatSummary(printer_->summary(), options_.dry_run,
                               options_.command == Command::kStatus));
      // What moved since the last run over the same outputs; a dry run's
      // work left is that of outputs it did not write, and says nothing.
      const std::string moved = MovementLine(printer_->summary().work_left, last_runs_);
      if (!moved.empty()) PrintError("prg2zarvo: " + moved + "\n");
    }
    if (printer_->standard_output_failed()) {
      Fail("prg2zarvo: standard output: " + ErrorText(printer_->standard_output_error()));
    }
  }

  // Prints the error line `error`: the run has failed. The reports name it
  // too when it comes before they are finished.
  void Fail(const std::string& error) {
    PrintError(error + "\n");
    run_errors_.push_back(error);
    failed_ = true;
  }
  void Fail(const std::vector<std::string>& errors) {
    for (const std::string& error : errors) Fail(error);
  }

  // The options with the run's settings of the configuration files in them.
  const Options& options_;
  // The options over the configuration files, for the whole run.
  RunSettings run_;
  // Permission bits of a new output, a manifest, a report and a page.
  const unsigned new_file_mode_;
  Discovery discovery_;
  // The outputs whose sources are gone, also among the files.
  std::vector<SourceFile> orphans_;
  // The output directories below the directory operands that receive no
  // file but hold a state.
  std::vector<SourceFile> empty_directories_;
  Configuration configuration_;
  OutputStates states_;
  // The groups of files converted under one set of locks, as [first, end)
  // of the files, and the most locks a group takes.
  std::vector<std::pair<std::size_t, std::size_t>> groups_;
  std::size_t locks_at_once_ = 0;
  // The output directories of the last group.
  std::size_t group_directories_ = 0;
  // The orphans were found group by group, before any job ran.
  bool orphans_by_group_ = false;
  // The warnings and notes of reading the states said so far.
  std::size_t warnings_shown_ = 0;
  std::size_t notes_shown_ = 0;
  JobContext context_;
  std::optional<HtmlSite> site_;
  // The reports and the history are written on the disk the states are kept on.
  ReportOutputs reports_{states_.disk()};
  std::unique_ptr<ResultPrinter> printer_;
  std::optional<BaselineGate> baseline_gate_;
  WorkHistory history_{states_.disk()};
  // For each output directory, the last run over the outputs this one
  // counted there (see WorkHistory::LastEntries); empty for a dry run.
  std::vector<HistoryEntry> last_runs_;
  std::vector<std::string> run_errors_;
  bool failed_ = false;
};

// The run a signal stops, if one is under way; the cleanup thread calls
// into it while holding the mutex, so that the run cannot end meanwhile.
std::mutex interrupted_mutex;
BatchRun* interrupted_run = nullptr;

}  // namespace

int RunBatch(const Options& options, const BatchSettings& settings) {
  IgnoreBrokenPipes();
  // A lock is held open for each output directory a group of files writes
  // into.
  RaiseOpenFileLimit();
  BatchRun run(options, settings);
  {
    std::lock_guard<std::mutex> lock(interrupted_mutex);
    interrupted_run = &run;
  }
  InstallTemporaryFileCleanup([] {
    std::lock_guard<std::mutex> lock(interrupted_mutex);
    if (interrupted_run != nullptr) interrupted_run->Interrupted();
  });
  int status = kExitSomeFileFailed;
  try {
    status = run.Run();
  } catch (const std::bad_alloc&) {
    // What the run held is freed by now, temporary files included.
    PrintError("prg2zarvo: " + ErrorText(SystemError(ErrorKind::kOutOfMemory)) + "\n");
  }
  std::lock_guard<std::mutex> lock(interrupted_mutex);
  interrupted_run = nullptr;
  return status;
}

}  // namespace prg2zarvo
