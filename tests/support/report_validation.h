// Reports the binary wrote, checked by their clients' own validators: the
// SARIF multitool for SARIF logs, Python's jsonschema with
// docs/report.schema.json for JSON reports.
#ifndef PRG2ZARVO_TESTS_SUPPORT_REPORT_VALIDATION_H_
#define PRG2ZARVO_TESTS_SUPPORT_REPORT_VALIDATION_H_

#include <string>

namespace prg2zarvo::test_support {

// The SARIF multitool: PRG2ZARVO_SARIF_MULTITOOL (as CI sets it), else
// sarif-multitool on PATH; "" when there is none.
std::string SarifMultitool();

// A Python interpreter that has jsonschema (python3 on PATH, else
// /usr/bin/python3, where Debian's python3-jsonschema goes); "" when none has.
std::string PythonWithJsonSchema();

// Fails the test unless the multitool finds no error and no warning in the
// SARIF log at `path`. Checks nothing when the multitool is missing, unless
// tools are required (ToolsRequired), and then fails.
void ValidateSarif(const std::string& path);

// Fails the test unless the JSON report at `path` is valid by the report's
// schema. Missing validator: as for ValidateSarif.
void ValidateJsonReport(const std::string& path);

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_REPORT_VALIDATION_H_
