#include "batch/batch_run.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "batch/baseline.h"
#include "batch/configuration.h"
#include "batch/discovery.h"
#include "batch/exit_status.h"
#include "batch/file_error.h"
#include "batch/html_site.h"
#include "batch/job.h"
#include "batch/output_state.h"
#include "batch/printing.h"
#include "batch/report_outputs.h"
#include "batch/result_printer.h"
#include "batch/runner.h"
#include "batch/summary.h"
#include "batch/work_history.h"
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
    if (!LoadState()) return kExitSomeFileFailed;
    OpenSite();
    OpenReports();
    ConvertFiles();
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
    discovery_ = DiscoverSources(options_);
    for (SourceFile& file : discovery_.files) file.settings = configuration_.SettingsOf(file);
    context_.source_ids = &discovery_.source_ids;
    for (const std::string& operand : discovery_.empty_operands) {
      PrintError(FormatFileError(operand, "no program file (*.prg) found in it") + "\n");
    }
    if (discovery_.files.empty()) failed_ = true;
  }

  // The settings of the command line over those of the configuration
  // files; false after a usage error.
  bool Configure() {
    const std::string error = configuration_.Load(options_);
    if (!error.empty()) {
      PrintError(error + "\n");
      return false;
    }
    options_.output_dir = configuration_.output_dir();
    options_.jobs = configuration_.jobs();
    options_.fail_on = configuration_.fail_on();
    options_.max_work_left = configuration_.max_work_left();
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

  // The output directories' states are locked and read before any job
  // starts; false when another run holds one and the run must not wait.
  bool LoadState() {
    bool refused = false;
    Fail(states_.Open(discovery_.files, writes_nothing(),
                      options_.no_wait ? LockWait::kDoNotWait : LockWait::kWait, &refused));
    if (options_.verbosity >= 0) {
      for (const std::string& note : states_.notes()) PrintError(note + "\n");
    }
    context_.states = &states_;
    return !refused;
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
    context_.html_site = &*site_;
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
    const int wanted = options_.jobs > 0 ? options_.jobs : ProcessorsAvailable();
    // The site may keep a spill file for the occurrences of each rule.
    const int jobs = JobsTheLimitsAllow(std::max(wanted, 1),
                                        states_.locks_held() + (site_ ? kReportedRuleCount : 0));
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
    // -q shows warnings and worse, -qq only errors; -v every file's own
    // notes about the whole file.
    const MinimumSeverity shown = options_.verbosity >= 0    ? MinimumSeverity::kNote
                                  : options_.verbosity == -1 ? MinimumSeverity::kWarning
                                                             : MinimumSeverity::kError;
    const bool show_progress = options_.verbosity >= 0 && IsTerminal(StandardStream::kError);
    printer_ = std::make_unique<ResultPrinter>(discovery_.files, reports_.writers(), show_progress,
                                               ColorDiagnostics(options_.color), site_.has_value(),
                                               shown, options_.verbosity > 0);
    if (options_.command == Command::kStatus) printer_->set_work_listing(options_.verbosity >= 0);
    if (baseline_gate_) {
      printer_->AddResultObserver(
          [this](const SourceFile&, const FileResult& result) { baseline_gate_->Add(result); });
    }
    printer_->AddResultObserver(
        [this](const SourceFile& file, const FileResult& result) { history_.Add(file, result); });
    const std::vector<std::string> sync_errors = RunJobs(
        discovery_.files, context_, states_, jobs,
        [this](std::size_t index, FileResult result) {
          if (site_) {
            const std::string error = site_->AddOccurrences(result);
            if (!error.empty()) Fail(error);
          }
          printer_->Print(index, std::move(result));
        },
        show_progress ? std::function<void()>([this] { printer_->Waiting(); }) : nullptr);
    printer_->Finish();
    if (printer_->failed()) failed_ = true;
    Fail(sync_errors);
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
      const std::string failures = baseline_gate_->Failures(options_.fail_on, options_.baseline);
      if (!failures.empty()) {
        PrintError(failures);
        failed_ = true;
      }
    } else if (options_.fail_on && worst &&
               static_cast<int>(*worst) >= static_cast<int>(*options_.fail_on)) {
      PrintError("prg2zarvo: a diagnostic of severity " + std::string(SeverityName(*worst)) +
                 " was reported (--fail-on=" + std::string(MinimumSeverityName(*options_.fail_on)) +
                 ")\n");
      failed_ = true;
    }
    const long work_left = printer_->summary().work_left;
    if (options_.max_work_left && work_left > *options_.max_work_left) {
      PrintError("prg2zarvo: " + GroupedNumber(work_left) +
                 " open items are left in the outputs, more than "
                 "--max-work-left=" +
                 std::to_string(*options_.max_work_left) + "\n");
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
      const std::string moved =
          options_.command == Command::kStatus
              ? MovementLine(printer_->summary().work_left, history_.LastEntries())
              : std::string();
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
  Options options_;
  // Permission bits of a new output, a manifest, a report and a page.
  const unsigned new_file_mode_;
  Discovery discovery_;
  Configuration configuration_;
  OutputStates states_;
  JobContext context_;
  std::optional<HtmlSite> site_;
  ReportOutputs reports_;
  std::unique_ptr<ResultPrinter> printer_;
  std::optional<BaselineGate> baseline_gate_;
  WorkHistory history_;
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
