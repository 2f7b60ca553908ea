/*
 * Finds the outside validators and runs them on a written report, turning their verdict into test
 * expectations. Each check looks up its tool first; without it the check returns early, with a
 * failure only if tools are required.
 */
#include "support/report_validation.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/outside_tools.h"
#include "support/run_binary.h"

namespace prg2zarvo::test_support {

namespace {

// True when the validator is there; otherwise fails the test if tools are
// required.
bool Present(const std::string& tool, const char* what) {
  if (!tool.empty()) return true;
  if (ToolsRequired()) ADD_FAILURE() << what << " is missing";
  return false;
}

}  // namespace

std::string SarifMultitool() {
  const char* configured = std::getenv("PRG2ZARVO_SARIF_MULTITOOL");
  // An empty variable counts as unset. A configured program that is not found gives "", without
  // falling back to the default name.
  return FindProgram(configured != nullptr && *configured != '\0' ? configured : "sarif-multitool");
}

std::string PythonWithJsonSchema() {
  // Probed once per process, since each probe starts an interpreter; the result is kept even when
  // it is empty. An interpreter counts only if the import succeeds.
  static const std::string python = [] {
    for (const std::string name : {"python3", "/usr/bin/python3"}) {
      const std::string path = FindProgram(name);
      if (path.empty()) continue;
      RunRequest request;
      request.args = {"-c", "import jsonschema"};
      if (RunBinary(request, path).exit_status == 0) return path;
    }
    return std::string();
  }();
  return python;
}

void ValidateSarif(const std::string& path) {
  const std::string multitool = SarifMultitool();
  if (!Present(multitool, "the SARIF multitool")) return;
  RunRequest request;
  request.args = {"validate", path};
  const RunResult run = RunBinary(request, multitool);
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  // It exits 0 also when it finds errors, and names each on a line of its own.
  EXPECT_EQ(run.out.find(": error "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(": warning "), std::string::npos) << run.out;
  // Without this, a run that scanned no file could pass, having no errors to print.
  EXPECT_NE(run.out.find("1 files scanned"), std::string::npos) << run.out << run.err;
}

void ValidateJsonReport(const std::string& path) {
  const std::string python = PythonWithJsonSchema();
  if (!Present(python, "Python's jsonschema")) return;
  const std::string source = PRG2ZARVO_SOURCE_DIR;
  RunRequest request;
  request.args = {source + "/tests/batch/validate_json_report.py",
                  source + "/docs/report.schema.json", path};
  const RunResult run = RunBinary(request, python);
  EXPECT_EQ(run.exit_status, 0) << path << ":\n" << run.out << run.err;
}

}  // namespace prg2zarvo::test_support
