#include "batch/batch_main.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/diagnostic.h"
#include "batch/discovery.h"
#include "batch/file_error.h"
#include "batch/html_site.h"
#include "batch/job.h"
#include "batch/manifest.h"
#include "batch/options.h"
#include "batch/report.h"
#include "batch/runner.h"
#include "batch/spill.h"
#include "batch/summary.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/standard_streams.h"
#include "platform/temporary_file.h"
#include "rules/rule.h"

namespace prg2zarvo {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitSomeFileFailed = 1;
constexpr int kExitUsage = 2;

// Standard error takes the messages; a failure to write them has nowhere to
// be reported.
void PrintError(const std::string& text) { StandardError().Write(text.data(), text.size()); }

void PrintOutput(const std::string& text) { StandardOutput().Write(text.data(), text.size()); }

// What --list-rules prints: each rule's id, severity and one-line
// description, in columns.
std::string ListRules() {
  std::string text;
  for (const RuleInfo& rule : ReportedRules()) {
    std::string id(rule.id);
    std::string severity(SeverityName(rule.severity));
    // resize pads a short id with blanks but would also cut one longer than 24 bytes, so the width
    // must exceed the longest id.
    id.resize(24, ' ');
    severity.resize(9, ' ');
    text += id + severity + std::string(rule.short_description) + "\n";
  }
  return text;
}

// The progress line, shown only on a terminal and erased before anything
// else is written to standard error.
class Progress {
 public:
  Progress(bool shown, std::size_t total) : shown_(shown), total_(total) {}
  void Clear() {
    if (shown_ && visible_) PrintError("\r\033[K");
    visible_ = false;
  }
  void Show(std::size_t done, const std::string& path) {
    if (!shown_) return;
    PrintError("\r\033[K[" + std::to_string(done) + "/" + std::to_string(total_) + "] " + path);
    visible_ = true;
  }

 private:
  bool shown_;
  std::size_t total_;
  bool visible_ = false;
};

// Writes to standard output and remembers whether a write failed.
class StandardOutputSink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t size) override {
    if (out_.Write(data, size)) return true;
    failed_ = true;
    return false;
  }
  SystemError error() const override { return out_.error(); }
  bool failed() const { return failed_; }

 private:
  File out_ = StandardOutput();
  bool failed_ = false;
};

// A report being written while the files are printed.
struct ReportOutput {
  const ReportRequest* request = nullptr;
  TemporaryFile file;
  std::unique_ptr<ReportWriter> writer;  // null when the file could not be made
  SystemError error;
};

// Prints each file's result as it comes, in order: its errors and
// diagnostics on standard error, its diff on standard output, its part of
// every report; and keeps what the end of the run needs (the summary, the
// manifest entries, the records of the review site's index).
class ResultPrinter {
 public:
  ResultPrinter(const std::vector<SourceFile>& files, Progress& progress,
                const std::vector<std::unique_ptr<ReportOutput>>& reports, bool keep_records)
      : files_(files), progress_(progress), keep_records_(keep_records) {
    for (const auto& report : reports) {
      if (report->writer) writers_.push_back(report->writer.get());
    }
  }

  void Print(std::size_t index, FileResult result) {
    progress_.Clear();
    text_.clear();
    for (const std::string& error : result.errors) text_ += error + "\n";
    for (ReportWriter* writer : writers_) writer->BeginFile(result);
    DiagnosticLog::Reader reader(result.diagnostics);
    Diagnostic diagnostic;
    while (reader.Next(&diagnostic)) {
      AppendDiagnostic(result.path, diagnostic, text_);
      text_ += '\n';
      for (ReportWriter* writer : writers_) writer->AddDiagnostic(diagnostic);
      if (text_.size() >= kDefaultSpillMemory) {
        PrintError(text_);
        text_.clear();
      }
    }
    if (reader.error()) {
      text_ += FormatFileError(SpillBuffer::Directory(), ErrorText(reader.error())) + "\n";
      failed_ = true;
    }
    for (ReportWriter* writer : writers_) writer->EndFile();
    if (!result.page_error.empty()) {
      text_ += result.page_error + "\n";
      failed_ = true;
    }
    PrintError(text_);
    if (!result.diff.empty()) {
      // A failed write to standard output is reported once, at the end.
      bool refused = false;
      const SystemError error = result.diff.CopyTo(standard_output_, &refused);
      if (error && !refused) {
        PrintError(FormatFileError(SpillBuffer::Directory(), ErrorText(error)) + "\n");
        failed_ = true;
      }
    }
    const SourceFile& file = files_[index];
    if (result.recorded_hash) {
      recorded_[file.output_directory].emplace_back(file.output_name, *result.recorded_hash);
    }
    if (result.status == FileStatus::kFailed || result.status == FileStatus::kSkipped) {
      failed_ = true;
    }
    FileRecord record = RecordOf(result);
    summary_.Add(record);
    if (keep_records_) records_.push_back(std::move(record));
    progress_.Show(index + 1, file.path);
  }

  // True when some file failed or was not overwritten, or its page or its
  // diagnostics were lost.
  bool failed() const { return failed_; }
  // True when a diff could not be written to standard output.
  bool standard_output_failed() const { return standard_output_.failed(); }
  Summary& summary() { return summary_; }
  const std::vector<FileRecord>& records() const { return records_; }
  // By output directory: the outputs to record in its manifest, with their hashes.
  const std::map<std::string, std::vector<std::pair<std::string, std::uint64_t>>>& recorded()
      const {
    return recorded_;
  }

 private:
  const std::vector<SourceFile>& files_;
  Progress& progress_;
  // The reports that could be made.
  std::vector<ReportWriter*> writers_;
  const bool keep_records_;
  StandardOutputSink standard_output_;
  std::string text_;
  bool failed_ = false;
  Summary summary_;
  std::vector<FileRecord> records_;
  std::map<std::string, std::vector<std::pair<std::string, std::uint64_t>>> recorded_;
};

int Convert(const Options& options, const BatchSettings& settings) {
  InstallTemporaryFileCleanup();
  const unsigned new_file_mode = NewFilePermissions();

  const Discovery discovery = DiscoverSources(options);
  int status = kExitOk;

  // Manifests are read before any job starts and written after the last
  // one, by this thread alone.
  std::map<std::string, Manifest> manifests;
  for (const SourceFile& file : discovery.files) {
    if (!file.error.empty() || file.standard_input) continue;
    if (manifests.count(file.output_directory) > 0) continue;
    Manifest manifest;
    const SystemError error = LoadManifest(file.output_directory, &manifest);
    if (error) {
      PrintError(FormatFileError(JoinPath(file.output_directory, std::string(kManifestName)),
                                 ErrorText(error)) +
                 "\n");
      status = kExitSomeFileFailed;
    }
    manifests.emplace(file.output_directory, std::move(manifest));
  }

  JobContext context;
  context.options = &options;
  context.source_ids = &discovery.source_ids;
  context.manifests = &manifests;
  context.new_file_mode = new_file_mode;
  context.spill_memory = settings.spill_memory;

  // The review site is written also in a dry run: it is a report, like
  // --report, and writes no output. A directory that cannot be made costs
  // the site, not the conversion.
  std::optional<HtmlSite> site;
  if (!options.html_dir.empty()) {
    site.emplace(options.html_dir, discovery.files, context.new_file_mode, options.dry_run);
    const std::string error = site->Open();
    if (error.empty()) {
      context.html_site = &*site;
    } else {
      PrintError(error + "\n");
      status = kExitSomeFileFailed;
      site.reset();
    }
  }

  // Reports are written as the files are printed, into temporary files
  // renamed over the old reports at the end; a report that cannot be made
  // is reported where the report would have been written.
  std::vector<std::unique_ptr<ReportOutput>> reports;
  for (const ReportRequest& request : options.reports) {
    auto report = std::make_unique<ReportOutput>();
    report->request = &request;
    report->error = report->file.Create(request.path);
    if (!report->error) {
      report->writer = request.format == ReportFormat::kSarif
                           ? MakeSarifReportWriter(report->file.file())
                           : MakeJsonReportWriter(report->file.file(), options.dry_run);
    }
    reports.push_back(std::move(report));
  }

  const int jobs =
      options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
  // One file alone gets the threads to itself (the conversion loop takes no
  // more than it can use).
  if (discovery.files.size() == 1) context.threads_per_file = std::max(jobs, 1);
  Progress progress(!options.quiet && IsTerminal(StandardStream::kError), discovery.files.size());
  ResultPrinter printer(discovery.files, progress, reports, site.has_value());
  const std::vector<std::string> sync_errors = RunJobs(
      discovery.files, context, jobs > 0 ? jobs : 1,
      [&](std::size_t index, FileResult result) { printer.Print(index, std::move(result)); });
  progress.Clear();
  if (printer.failed()) status = kExitSomeFileFailed;
  Summary& summary = printer.summary();
  summary.Finish();
  for (const std::string& error : sync_errors) {
    PrintError(error + "\n");
    status = kExitSomeFileFailed;
  }

  // Written only now that every output it names is on disk: after a crash
  // a manifest never vouches for an output that did not reach the disk.
  if (!options.dry_run && !printer.recorded().empty()) {
    std::vector<std::pair<std::string, const Manifest*>> changed;
    for (const auto& [directory, entries] : printer.recorded()) {
      Manifest& manifest = manifests[directory];
      for (const auto& [name, hash] : entries) manifest.Record(name, hash);
      changed.emplace_back(directory, &manifest);
    }
    // A manifest decides what may be overwritten, so it gets no more write
    // permission than the outputs it describes.
    for (const std::string& error : SaveManifests(changed, context.new_file_mode)) {
      PrintError(error + "\n");
      status = kExitSomeFileFailed;
    }
  }

  if (site) {
    // The index goes last, so that it links only pages that exist.
    for (const std::string& error : site->Finish(printer.records())) {
      PrintError(error + "\n");
      status = kExitSomeFileFailed;
    }
  }

  for (const auto& report : reports) {
    SystemError error = report->error;
    if (!error) {
      report->writer->Finish(summary);
      error = report->writer->error();
    }
    if (!error) error = report->file.Commit(new_file_mode);
    if (error) {
      report->file.Discard();
      PrintError(FormatFileError(report->request->path, ErrorText(error)) + "\n");
      status = kExitSomeFileFailed;
    }
  }

  if (!options.quiet) PrintError(FormatSummary(summary, options.dry_run));
  if (printer.standard_output_failed()) {
    PrintError("prg2zarvo: standard output: write error\n");
    status = kExitSomeFileFailed;
  }
  return status;
}

}  // namespace

int BatchMain(int argc, char** argv) {
  ReserveStandardStreams();
  const ParseResult parsed = ParseOptions(argc, argv);
  if (!parsed.ok()) {
    PrintError("prg2zarvo: " + parsed.error + "\n");
    PrintError("Try 'prg2zarvo --help' for more information.\n");
    return kExitUsage;
  }
  const Options& options = parsed.options;
  switch (options.command) {
    case Command::kHelp:
      PrintOutput(HelpText());
      return kExitOk;
    case Command::kVersion:
      PrintOutput(VersionText());
      return kExitOk;
    case Command::kListRules:
      PrintOutput(ListRules());
      return kExitOk;
    case Command::kConvert:
      break;
  }
  return RunBatch(options, BatchSettings());
}

int RunBatch(const Options& options, const BatchSettings& settings) {
  return Convert(options, settings);
}

}  // namespace prg2zarvo
