// A whole JSON or SARIF report as a string, written by the report writers
// the run streams through, for results that are few and small (a fuzzer's
// one file).
#ifndef PRG2ZARVO_TESTS_SUPPORT_WHOLE_REPORT_H_
#define PRG2ZARVO_TESTS_SUPPORT_WHOLE_REPORT_H_

#include <string>
#include <vector>

#include "batch/core/file_result.h"
#include "batch/report/report.h"

namespace prg2zarvo::test_support {

std::string JsonReport(const std::vector<FileResult>& results, bool dry_run);
std::string SarifReport(const std::vector<FileResult>& results, const SarifLinks& links = {});

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_WHOLE_REPORT_H_
