/*
 * Replays finished file results through a report writer into memory, with the calls in the order
 * begin, diagnostics, end for one file after another, and a summary of them all last.
 */
#include "support/whole_report.h"

#include <memory>

#include "batch/core/diagnostic.h"
#include "batch/core/diagnostic_log.h"
#include "batch/core/summary.h"
#include "platform/byte_stream.h"

namespace prg2zarvo::test_support {

namespace {

// `writer` must have been made on `sink`, whose bytes are returned once Finish() is done.
std::string WholeReport(ReportWriter& writer, const StringSink& sink,
                        const std::vector<FileResult>& results) {
  std::vector<FileRecord> records;
  for (const FileResult& result : results) {
    writer.BeginFile(result);
    DiagnosticLog::Reader reader(result.diagnostics);
    Diagnostic diagnostic;
    while (reader.Next(&diagnostic)) {
      // The code page is needed only for a log that quotes non-ASCII text; result.code_page is not
      // dereferenced here otherwise.
      if (result.diagnostics.quotes_non_ascii()) DecodeMessage(*result.code_page, diagnostic);
      writer.AddDiagnostic(diagnostic);
    }
    writer.EndFile();
    records.push_back(RecordOf(result));
  }
  writer.Finish(Summarize(records), {});
  return sink.bytes();
}

}  // namespace

std::string JsonReport(const std::vector<FileResult>& results, bool dry_run) {
  StringSink sink;
  const std::unique_ptr<ReportWriter> writer = MakeJsonReportWriter(sink, dry_run);
  return WholeReport(*writer, sink, results);
}

std::string SarifReport(const std::vector<FileResult>& results, const SarifLinks& links) {
  StringSink sink;
  const std::unique_ptr<ReportWriter> writer = MakeSarifReportWriter(sink, links);
  return WholeReport(*writer, sink, results);
}

}  // namespace prg2zarvo::test_support
