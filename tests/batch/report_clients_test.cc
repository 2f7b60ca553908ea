// The reports as their clients take them: SARIF through the SARIF
// multitool, JSON against the report's schema, and both on standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/core/version.h"
#include "rules/rule.h"
#include "support/outside_tools.h"
#include "support/plain_conversion.h"
#include "support/report_validation.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// A tree with diagnostics, a file that fails, an output edited by hand that
// prg2zarvo has no record of, and names that must be encoded.
void WriteApplication(const ScratchDirectory& scratch) {
  WriteTree(scratch.Path("app/MAIN.prg"), "USE\r\n  ZAP\r\n@ 1,1 GET a PICTURE 'L'\r\n");
  WriteTree(scratch.Path("app/with blank/M\xC3\x84IN.prg"), "SELECT 2\r\n");
  WriteTree(scratch.Path("app/caf\xE9 100%.prg"), "PACK\r\n");
  WriteTree(scratch.Path("app/EDITED.prg"), "x\r\n");
  WriteTree(scratch.Path("app/EDITED.pgm"), "by hand\r\n");
  WriteTree(scratch.Path("app/bad.prg/keep"), "");
}

std::string FileUri(const std::string& path) { return "file://" + path; }

TEST(ReportClients, SarifIsCompleteAndValid) {
  PRG2ZARVO_NEED_TOOL(test_support::SarifMultitool(), "the SARIF multitool");
  ScratchDirectory scratch;
  WriteApplication(scratch);
  const std::string absolute_file = scratch.Path("app/MAIN.prg");
  const RunResult run =
      RunPrg2zarvo({"-q", "-n", "--report", "plain.sarif", "app"}, scratch.path());
  ASSERT_EQ(run.exit_status, 1) << run.err;
  const RunResult site = RunPrg2zarvo(
      {"-q", "-n", "--html", "site", "--report", "site.sarif", absolute_file}, scratch.path());
  ASSERT_EQ(site.exit_status, 0) << site.err;
  const RunResult out = RunPrg2zarvo(
      {"-q", "-n", "--report", "-", "--report-format", "sarif", "app/MAIN.prg"}, scratch.path());
  ASSERT_EQ(out.exit_status, 0) << out.err;
  ASSERT_TRUE(test_support::WriteFile(scratch.Path("out.sarif"), out.out));
  for (const char* name : {"plain.sarif", "site.sarif", "out.sarif"}) {
    SCOPED_TRACE(name);
    test_support::ValidateSarif(scratch.Path(name));
  }

  // Relative paths resolve against the working directory; the failed file
  // and no other is named (the output prg2zarvo has no record of is adopted
  // as edited, not refused); rules link to the installed reference.
  const std::string plain = Contents(scratch.Path("plain.sarif"));
  const std::string docs = FileUri(PRG2ZARVO_DOC_DIR);
  for (const std::string& expected :
       {"\"informationUri\": \"" + docs + "/README.md\"", "\"helpUri\": \"" + docs + "/rules.md\"",
        "\"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": \"" + FileUri(scratch.path()) + "/\"}}",
        std::string("{\"uri\": \"app/with%20blank/M%C3%84IN.prg\", \"uriBaseId\": \"SRCROOT\"}"),
        std::string("{\"uri\": \"app/caf%E9%20100%25.prg\", \"uriBaseId\": \"SRCROOT\"}"),
        std::string("\"invocations\": [{\"executionSuccessful\": false, "
                    "\"toolExecutionNotifications\": [\n"),
        std::string("{\"level\": \"error\", \"message\": {\"text\": \"app/bad.prg: Is a "
                    "directory\"}")}) {
    EXPECT_NE(plain.find(expected), std::string::npos) << expected << "\nin\n" << plain;
  }
  EXPECT_EQ(plain.find("app/EDITED.pgm"), std::string::npos) << plain;

  // With a review site each rule links to its section of the site's rules
  // page; an absolute path needs no base.
  const std::string with_site = Contents(scratch.Path("site.sarif"));
  for (const RuleInfo& rule : ReportedRules()) {
    const std::string help = "\"helpUri\": \"" + FileUri(scratch.path()) + "/site/rules.html#" +
                             std::string(rule.id) + "\"";
    EXPECT_NE(with_site.find(help), std::string::npos) << help;
  }
  EXPECT_NE(with_site.find("{\"uri\": \"" + FileUri(absolute_file) + "\"}"), std::string::npos)
      << with_site;
  EXPECT_NE(with_site.find("\"invocations\": [{\"executionSuccessful\": true, "
                           "\"toolExecutionNotifications\": []}]"),
            std::string::npos);
}

TEST(ReportClients, JsonMatchesItsSchema) {
  PRG2ZARVO_NEED_TOOL(test_support::PythonWithJsonSchema(), "Python's jsonschema");
  ScratchDirectory scratch;
  WriteApplication(scratch);
  WriteTree(scratch.Path("app/LF.prg"), "USE\n");
  const RunResult run =
      RunPrg2zarvo({"-q", "--report", "r.json", "app", "missing.prg"}, scratch.path());
  ASSERT_EQ(run.exit_status, 1) << run.err;
  test_support::ValidateJsonReport(scratch.Path("r.json"));
  // A run whose one operand is no program file, reported on standard output.
  const RunResult empty = RunPrg2zarvo({"-q", "--report", "-", "app/bad.prg/keep"}, scratch.path());
  EXPECT_EQ(empty.exit_status, 1);
  ASSERT_TRUE(test_support::WriteFile(scratch.Path("empty.json"), empty.out));
  test_support::ValidateJsonReport(scratch.Path("empty.json"));
}

// A name that is not UTF-8 is shown decoded, and may then read like another
// name that is: its exact bytes come beside it, wherever a path is named.
TEST(ReportClients, JsonNamesEveryPathExactly) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows name is UTF-16: none can hold bytes that are not UTF-8";
#endif
  ScratchDirectory scratch;
  WriteTree(scratch.Path("\xC3\x87.prg"), "ZAP\r\n");  // the letter in UTF-8
  WriteTree(scratch.Path("\x80.prg"), "ZAP\r\n");      // the same letter in code page 437
  const RunResult run = RunPrg2zarvo({"-qq", "--report", "-", "."}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  for (const char* expected :
       {"{\"path\": \"\xC3\x87.prg\", \"output\": \"\xC3\x87.pgm\", \"status\"",
        "{\"path\": \"\xC3\x87.prg\", \"path_bytes\": \"802e707267\", \"output\": "
        "\"\xC3\x87.pgm\", "
        "\"output_bytes\": \"802e70676d\", \"status\"",
        "\"manual_work\": [{\"path\": \"\xC3\x87.prg\", \"path_bytes\": \"802e707267\", "
        "\"warnings\": 1}, "
        "{\"path\": \"\xC3\x87.prg\", \"warnings\": 1}]"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin\n" << run.out;
  }
}

TEST(ReportClients, ReportOnStandardOutputLeavesDiagnosticsOnStandardError) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("A.prg"), "ZAP\r\n");
  const RunResult run = RunPrg2zarvo({"-q", "-n", "--report", "-", "A.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(test_support::WithoutSummary(run.err),
            "A.prg:1:1: warning: " + test_support::PlainWarning("ZAP") + " [zap-removed]\n");
  EXPECT_EQ(run.out.rfind("{\n  \"tool\": {\"name\": \"prg2zarvo\"", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\"rule\": \"zap-removed\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.back(), '\n');

  const RunResult refused = RunPrg2zarvo({"--report", "-", "--diff", "A.prg"}, scratch.path());
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(refused.out, "");
}

}  // namespace
}  // namespace prg2zarvo
