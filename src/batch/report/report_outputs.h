// The reports of a run (--report FILE): written while the files are printed,
// into temporary files renamed over the old reports at the end, or straight
// to standard output (--report -).
#ifndef PRG2ZARVO_BATCH_REPORT_REPORT_OUTPUTS_H_
#define PRG2ZARVO_BATCH_REPORT_REPORT_OUTPUTS_H_

#include <memory>
#include <string>
#include <vector>

#include "batch/config/options.h"
#include "batch/config/printing.h"
#include "batch/core/summary.h"
#include "batch/report/report.h"
#include "platform/disk.h"
#include "platform/staged_file.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// The reports are written on `disk`.
class ReportOutputs {
 public:
  explicit ReportOutputs(Disk& disk = SystemDisk()) : disk_(disk) {}

  // Starts the report of each request; a SARIF report links as `links`
  // says. One that cannot be made is reported by Finish, where the report
  // would have been written. `requests` must outlive this.
  void Open(const std::vector<ReportRequest>& requests, bool dry_run, const SarifLinks& links);

  // The writers of the reports that could be made, in the order requested.
  std::vector<ReportWriter*> writers() const;

  // Ends every report with `summary` and `run_errors` (see
  // ReportWriter::Finish) and puts it in place with permission bits `mode`.
  // Returns the error lines ("prg2zarvo: FILE: reason") of the reports that
  // could not be written.
  std::vector<std::string> Finish(const Summary& summary,
                                  const std::vector<std::string>& run_errors, unsigned mode);

 private:
  struct Output {
    const ReportRequest* request = nullptr;
    std::unique_ptr<StagedFile> file;      // null for standard output
    std::unique_ptr<ReportWriter> writer;  // null when the file could not be made
    SystemError error;
  };

  Disk& disk_;
  std::vector<std::unique_ptr<Output>> outputs_;
  StandardOutputSink standard_output_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_REPORT_OUTPUTS_H_
