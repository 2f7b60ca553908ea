// Machine-readable reports: JSON of our own shape, and SARIF 2.1.0 for
// code-scanning dashboards. Both are UTF-8; program text is decoded from the
// PC code page 437.
#ifndef PRG2ZARVO_BATCH_REPORT_H_
#define PRG2ZARVO_BATCH_REPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "batch/code_page.h"
#include "batch/job.h"
#include "batch/options.h"

namespace prg2zarvo {

// A JSON string literal, quotes included, for UTF-8 text.
std::string JsonString(std::string_view utf8);

// A URI reference for PATH: relative for a relative path, "file://" and the
// path for an absolute one; every byte other than letters, digits and "-._~/"
// percent-encoded.
std::string PathToUri(std::string_view path);

std::string JsonReport(const std::vector<FileResult>& results, bool dry_run);
std::string SarifReport(const std::vector<FileResult>& results);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_H_
