/*
 * Gives each requested report a sink and a writer, either standard output or a temporary file
 * beside the target. Open comes first, then writers() hands out the writers to be fed during the
 * run, and Finish ends the reports and renames the files into place. A failure to start a report
 * waits in its Output until Finish turns it into an error line, so one bad path does not stop the
 * others.
 */
#include "batch/report/report_outputs.h"

#include <set>
#include <string>

#include "batch/core/file_error.h"
#include "platform/paths.h"

namespace prg2zarvo {

namespace {
constexpr char kStandardOutputName[] = "standard output";
}  // namespace

void ReportOutputs::Open(const std::vector<ReportRequest>& requests, bool dry_run,
                         const SarifLinks& links) {
  // A report's temporary file that a run stopped by SIGKILL left beside it
  // is held by no process: it goes, as those of the state folders do.
  std::set<std::string> swept;
  for (const ReportRequest& request : requests) {
    if (request.path == kStandardOutputReport) continue;
    const RootedPath directory{DirectoryOf(request.path), ""};
    // Two reports in the same directory need one sweep: insert says whether the directory is new.
    if (!swept.insert(directory.root).second) continue;
    std::size_t removed = 0;
    disk_.RemoveAbandonedTemporaryFiles(directory, &removed);
  }
  for (const ReportRequest& request : requests) {
    auto output = std::make_unique<Output>();
    output->request = &request;
    const bool to_standard_output = request.path == kStandardOutputReport;
    if (!to_standard_output) {
      output->error = disk_.StartStaging(SplitAtName(request.path), nullptr, &output->file);
    }
    if (!output->error) {
      ByteSink& out =
          to_standard_output ? static_cast<ByteSink&>(standard_output_) : output->file->file();
      output->writer = request.format == ReportFormat::kSarif ? MakeSarifReportWriter(out, links)
                                                              : MakeJsonReportWriter(out, dry_run);
    }
    outputs_.push_back(std::move(output));
  }
}

std::vector<ReportWriter*> ReportOutputs::writers() const {
  std::vector<ReportWriter*> writers;
  for (const auto& output : outputs_) {
    if (output->writer) writers.push_back(output->writer.get());
  }
  return writers;
}

std::vector<std::string> ReportOutputs::Finish(const Summary& summary,
                                               const std::vector<std::string>& run_errors,
                                               unsigned mode) {
  std::vector<std::string> errors;
  for (const auto& output : outputs_) {
    const bool to_standard_output = output->request->path == kStandardOutputReport;
    SystemError error = output->error;
    if (!error) {
      output->writer->Finish(summary, run_errors);
      error = output->writer->error();
    }
    // Reached with no error so far, so a report that failed part way leaves the old one under its
    // name.
    if (!error && !to_standard_output) error = disk_.Commit(*output->file, mode);
    if (error) {
      // The file is null when staging failed or the report went to standard output; then there is
      // nothing to discard.
      if (output->file) output->file->Discard();
      errors.push_back(FormatFileError(
          to_standard_output ? kStandardOutputName : output->request->path, ErrorText(error)));
    }
  }
  return errors;
}

}  // namespace prg2zarvo
