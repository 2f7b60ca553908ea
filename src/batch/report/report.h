// Machine-readable reports: JSON of our own shape, and SARIF 2.1.0 for
// code-scanning dashboards. Both are UTF-8; program text is decoded from each
// file's code page.
#ifndef PRG2ZARVO_BATCH_REPORT_REPORT_H_
#define PRG2ZARVO_BATCH_REPORT_REPORT_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/options.h"
#include "batch/core/code_page.h"
#include "batch/core/diagnostic.h"
#include "batch/core/file_result.h"
#include "batch/core/summary.h"
#include "convert/line_writer.h"

namespace prg2zarvo {

// A JSON string literal, quotes included, for UTF-8 text.
std::string JsonString(std::string_view utf8);

// A URI reference for PATH: relative for a relative path, "file://" and the
// path for an absolute one; every byte other than letters, digits and "-._~/"
// percent-encoded.
std::string PathToUri(std::string_view path);

// Writes a report as the files are printed, so that it is never held whole:
// BeginFile, AddDiagnostic for each of the file's diagnostics and EndFile for
// each file in order, then Finish. Bytes go to `out` a piece at a time.
class ReportWriter {
 public:
  explicit ReportWriter(ByteSink& out) : out_(out) {}
  virtual ~ReportWriter() = default;

  virtual void BeginFile(const FileResult& result) = 0;
  // `diagnostic`'s message is decoded to UTF-8 (see DecodeMessage).
  virtual void AddDiagnostic(const Diagnostic& diagnostic) = 0;
  virtual void EndFile() = 0;
  // Writes the end of the report and whatever is still held. `run_errors`
  // are the error lines ("prg2zarvo: PATH: reason") of the run that are
  // about no one file (a manifest that could not be read, say).
  virtual void Finish(const Summary& summary, const std::vector<std::string>& run_errors) = 0;

  // The first failed write, if any.
  SystemError error() const { return error_; }

 protected:
  // Writes text_ on once it holds a piece's worth (or all of it).
  void WriteOn(bool all = false);

  std::string text_;

 private:
  ByteSink& out_;
  SystemError error_;
};

// What a SARIF report links to, so that a viewer finds the files and the
// explanation of each rule.
struct SarifLinks {
  // The absolute path of the directory the relative paths start from (the
  // working directory), named SRCROOT in originalUriBaseIds; "" for none.
  std::string base_directory;
  // The absolute path of the review site's rules.html, whose sections are
  // named by rule id: each rule's helpUri is its section there. "" for the
  // installed conversion reference, rules.md, which explains every rule.
  std::string rules_page;
  // --status: the results are the open work items, each at its line of the
  // output, its source line a related location.
  bool open_items = false;
};

std::unique_ptr<ReportWriter> MakeJsonReportWriter(ByteSink& out, bool dry_run);
std::unique_ptr<ReportWriter> MakeSarifReportWriter(ByteSink& out, const SarifLinks& links);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_REPORT_H_
