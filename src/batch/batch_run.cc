#include "batch/batch_run.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/configuration.h"
#include "batch/discovery.h"
#include "batch/exit_status.h"
#include "batch/file_error.h"
#include "batch/html_site.h"
#include "batch/job.h"
#include "batch/manifest.h"
#include "batch/printing.h"
#include "batch/report_outputs.h"
#include "batch/result_printer.h"
#include "batch/runner.h"
#include "batch/summary.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/standard_streams.h"
#include "platform/temporary_file.h"

namespace prg2zarvo {

namespace {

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
    LoadState();
    OpenSite();
    OpenReports();
    ConvertFiles();
    SaveManifests();
    FinishSite();
    FinishReports();
    PrintSummary();
    return failed_ ? kExitSomeFileFailed : kExitOk;
  }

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
    return true;
  }

  // Manifests are read before any job starts and written after the last
  // one, by this thread alone.
  void LoadState() {
    for (const SourceFile& file : discovery_.files) {
      if (!file.error.empty() || file.standard_input) continue;
      if (manifests_.count(file.output_directory) > 0) continue;
      Manifest manifest;
      const SystemError error = LoadManifest(file.output_directory, &manifest);
      if (error) {
        Fail(FormatFileError(JoinPath(file.output_directory, std::string(kManifestName)),
                             ErrorText(error)));
      }
      manifests_.emplace(file.output_directory, std::move(manifest));
    }
    context_.manifests = &manifests_;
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
    reports_.Open(options_.reports, options_.dry_run, links);
  }

  void ConvertFiles() {
    const int jobs =
        options_.jobs > 0 ? options_.jobs : static_cast<int>(std::thread::hardware_concurrency());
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
    const std::vector<std::string> sync_errors = RunJobs(
        discovery_.files, context_, jobs > 0 ? jobs : 1,
        [this](std::size_t index, FileResult result) { printer_->Print(index, std::move(result)); },
        show_progress ? std::function<void()>([this] { printer_->Waiting(); }) : nullptr);
    printer_->Finish();
    if (printer_->failed()) failed_ = true;
    Fail(sync_errors);
  }

  // Written only now that every output it names is on disk: after a crash
  // a manifest never vouches for an output that did not reach the disk.
  void SaveManifests() {
    if (options_.dry_run || printer_->recorded().empty()) return;
    std::vector<std::pair<std::string, const Manifest*>> changed;
    for (const auto& [directory, entries] : printer_->recorded()) {
      Manifest& manifest = manifests_[directory];
      for (const auto& [name, hash] : entries) manifest.Record(name, hash);
      changed.emplace_back(directory, &manifest);
    }
    // A manifest decides what may be overwritten, so it gets no more write
    // permission than the outputs it describes.
    Fail(prg2zarvo::SaveManifests(changed, new_file_mode_));
  }

  // The index goes last, so that it links only pages that exist.
  void FinishSite() {
    if (site_) Fail(site_->Finish(printer_->records()));
  }

  void FinishReports() { Fail(reports_.Finish(printer_->summary(), run_errors_, new_file_mode_)); }

  void PrintSummary() {
    PrintError(printer_->FileNoteCounts());
    if (options_.verbosity >= -1) PrintError(FormatSummary(printer_->summary(), options_.dry_run));
    if (printer_->standard_output_failed()) Fail("prg2zarvo: standard output: write error");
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
  std::map<std::string, Manifest> manifests_;  // by output directory
  JobContext context_;
  std::optional<HtmlSite> site_;
  ReportOutputs reports_;
  std::unique_ptr<ResultPrinter> printer_;
  std::vector<std::string> run_errors_;
  bool failed_ = false;
};

}  // namespace

int RunBatch(const Options& options, const BatchSettings& settings) {
  InstallTemporaryFileCleanup();
  return BatchRun(options, settings).Run();
}

}  // namespace prg2zarvo
