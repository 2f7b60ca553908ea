/*
 * Writes the requested reports, each to its own file: Open creates files and writers, writers()
 * lends the writers out, and Finish completes and commits them. A failure stays with its own
 * report and comes out of Finish as an error line.
 */
#include "batch/report_outputs.h"

#include "batch/file_error.h"

namespace prg2zarvo {

void ReportOutputs::Open(const std::vector<ReportRequest>& requests, bool dry_run) {
  for (const ReportRequest& request : requests) {
    auto output = std::make_unique<Output>();
    // Only a pointer is kept: `requests` must live until Finish.
    output->request = &request;
    output->error = output->file.Create(request.path);
    if (!output->error) {
      output->writer = request.format == ReportFormat::kSarif
                           ? MakeSarifReportWriter(output->file.file())
                           : MakeJsonReportWriter(output->file.file(), dry_run);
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

std::vector<std::string> ReportOutputs::Finish(const Summary& summary, unsigned mode) {
  std::vector<std::string> errors;
  for (const auto& output : outputs_) {
    SystemError error = output->error;
    // An output that failed in Open has no writer; a failed write keeps the file from being
    // committed.
    if (!error) {
      output->writer->Finish(summary);
      error = output->writer->error();
    }
    if (!error) error = output->file.Commit(mode);
    if (error) {
      output->file.Discard();
      errors.push_back(FormatFileError(output->request->path, ErrorText(error)));
    }
  }
  return errors;
}

}  // namespace prg2zarvo
