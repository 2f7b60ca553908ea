// The same batch gives the same bytes whatever the number of jobs, and its
// reports read back as valid JSON and SARIF.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_test_util.h"

namespace prg2zarvo {
namespace {

using testing::ListTree;
using testing::ReadFile;
using testing::RunBinary;
using testing::RunResult;
using testing::RunSettings;
using testing::ScratchDirectory;
using testing::WriteFile;

// Writes the same application of 40 program files under `root`.
void WriteApplication(const std::string& root) {
  const char* const kBodies[] = {
      "USE stock ALIAS s\r\n  SET COLOR TO W/B\r\nUSE\r\n",
      "SELECT 2\r\nUSE\r\nCLOSE PROCEDURE\r\n",
      "@ 1,1 GET a PICTURE '@!'\r\n@ 2,1 GET b PICTURE 'Y'\r\nSET RELATION TO\r\n",
      "DO WHILE .T.\r\n   PACK\r\nENDDO\r\nSET SAFETY OFF\r\n",
  };
  for (int i = 0; i < 40; ++i) {
    const std::string name = root + "/app/d" + std::to_string(i % 5) + "/F" + std::to_string(i) +
                             (i % 3 == 0 ? ".PRG" : ".prg");
    std::string body;
    for (int k = 0; k <= i % 4; ++k) body += kBodies[(i + k) % 4];
    WriteFile(name, body);
  }
  WriteFile(root + "/app/u/UMLAUT.prg", "SELECT \x81\r\n");
  WriteFile(root + "/app/u/LF.prg", "ZAP\nx\n");
  WriteFile(root + "/app/u/bad.prg/x", "");
}

RunResult RunBatch(const std::string& root, const std::string& jobs) {
  RunSettings settings;
  settings.directory = root;
  return RunBinary(
      {"-j", jobs, "--diff", "--report", "r.json", "--report", "r.sarif", "-o", "out", "app"},
      settings);
}

TEST(BatchParallel, JobCountChangesNothing) {
  ScratchDirectory one;
  ScratchDirectory eight;
  WriteApplication(one.path());
  WriteApplication(eight.path());
  const RunResult serial = RunBatch(one.path(), "1");
  const RunResult parallel = RunBatch(eight.path(), "8");
  EXPECT_EQ(serial.status, 1);  // app/u/bad.prg is a directory
  EXPECT_EQ(parallel.status, serial.status);
  EXPECT_EQ(parallel.out, serial.out);
  EXPECT_EQ(parallel.err, serial.err);
  EXPECT_NE(serial.out.find("+++ b/out/app/d0/F0.PGM\n"), std::string::npos);

  const std::vector<std::string> files = ListTree(one / "out");
  ASSERT_EQ(ListTree(eight / "out"), files);
  EXPECT_EQ(files.size(), 7u + 42u + 6u);  // directories, outputs, manifests
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ReadFile(eight / ("out/" + file)), ReadFile(one / ("out/" + file)));
  }
  EXPECT_EQ(ReadFile(eight / "r.json"), ReadFile(one / "r.json"));
  EXPECT_EQ(ReadFile(eight / "r.sarif"), ReadFile(one / "r.sarif"));

  WriteFile(one / "stderr", serial.err);
  const std::string command = "python3 " + std::string(PRG2ZARVO_SOURCE_DIR) +
                              "/tests/batch/check_reports.py " + (one / "r.json") + " " +
                              (one / "r.sarif") + " " + (one / "stderr");
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace prg2zarvo
