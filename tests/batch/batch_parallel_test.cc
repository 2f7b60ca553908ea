// The same batch gives the same bytes whatever the number of jobs, and its
// reports read back as valid JSON and SARIF.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/plain_conversion.h"
#include "support/report_validation.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::ListTree;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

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
    WriteTree(name, body);
  }
  WriteTree(root + "/app/u/UMLAUT.prg", "SELECT \x81\r\n");
  WriteTree(root + "/app/u/LF.prg", "ZAP\nx\n");
  WriteTree(root + "/app/u/bad.prg/x", "");
}

RunResult RunBatch(const std::string& root, const std::string& jobs) {
  return RunPrg2zarvo(
      {"-v", "-j", jobs, "--diff", "--report", "r.json", "--report", "r.sarif", "-o", "out", "app"},
      root);
}

TEST(BatchParallel, JobCountChangesNothing) {
  ScratchDirectory one;
  ScratchDirectory eight;
  WriteApplication(one.path());
  WriteApplication(eight.path());
  const RunResult serial = RunBatch(one.path(), "1");
  const RunResult parallel = RunBatch(eight.path(), "8");
  EXPECT_EQ(serial.exit_status, 1);  // app/u/bad.prg is a directory
  EXPECT_EQ(parallel.exit_status, serial.exit_status);
  EXPECT_EQ(parallel.out, serial.out);
  EXPECT_EQ(parallel.err, serial.err);
  EXPECT_NE(serial.out.find("+++ b/out/app/d0/F0.PGM\n"), std::string::npos);

  const std::vector<std::string> files = ListTree(one.Path("out"));
  ASSERT_EQ(ListTree(eight.Path("out")), files);
  // Directories, outputs, and in each directory of outputs a state folder
  // with its lock, its manifest, its history, its .gitignore and a folder of
  // bases, one for each output.
  EXPECT_EQ(files.size(), 7u + 42u + 6u * 6u + 42u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Contents(eight.Path("out/" + file)), Contents(one.Path("out/" + file)));
  }
  EXPECT_EQ(Contents(eight.Path("r.json")), Contents(one.Path("r.json")));
  EXPECT_EQ(eight.ContentsWithoutRoot("r.sarif"), one.ContentsWithoutRoot("r.sarif"));
  test_support::ValidateJsonReport(one.Path("r.json"));
  test_support::ValidateSarif(one.Path("r.sarif"));

#ifndef _WIN32  // the checker is the host's Python, which Windows has not
  WriteTree(one.Path("stderr"), serial.err);
  // The warning of UMLAUT.prg's one line, in its code page.
  WriteTree(one.Path("umlaut"), test_support::PlainWarning("SELECT \x81"));
  const std::string command = "python3 " + std::string(PRG2ZARVO_SOURCE_DIR) +
                              "/tests/batch/check_reports.py " + (one.Path("r.json")) + " " +
                              (one.Path("r.sarif")) + " " + (one.Path("stderr")) + " " +
                              (one.Path("umlaut"));
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif
}

// A file this large alone in a run is converted on several threads.
TEST(BatchParallel, OneLargeFileOnSeveralThreadsChangesNothing) {
  const char* const kLines[] = {
      "SET PROCEDURE TO lib",
      "USE stock ALIAS s",
      "  SELECT 2",
      "@ 1,1 GET a PICTURE '@!'",
      "CLOSE PROCEDURE",
      "USE",
      "SELE 3",
      "SET COLOR TO W/B",
      "x = 1",
      "y = \x81",
      "ZAP",
      "SET DELETED ON",
  };
  for (const std::string line_end : {"\r\n", "\n"}) {
    SCOPED_TRACE(line_end == "\n" ? "line feeds" : "DOS");
    std::string text;
    // Most lines plain, so that the reports stay small.
    for (int i = 0; text.size() < (5u << 20); ++i) {
      text += i % 8 == 0 ? std::string(kLines[(i / 8 * 7 + i / 104) % 12])
                         : "  total = total + " + std::to_string(i % 1000);
      text += line_end;
    }
    ScratchDirectory one;
    ScratchDirectory four;
    for (const ScratchDirectory* scratch : {&one, &four}) WriteTree(scratch->Path("BIG.prg"), text);
    const std::vector<std::string> args = {"--report", "r.json", "--report", "r.sarif", "BIG.prg"};
    std::vector<std::string> serial_args = {"-j", "1"};
    serial_args.insert(serial_args.end(), args.begin(), args.end());
    std::vector<std::string> parallel_args = {"-j", "4"};
    parallel_args.insert(parallel_args.end(), args.begin(), args.end());
    const RunResult serial = RunPrg2zarvo(serial_args, one.path());
    const RunResult parallel = RunPrg2zarvo(parallel_args, four.path());
    ASSERT_EQ(serial.exit_status, 0);
    EXPECT_EQ(parallel.exit_status, 0);
    EXPECT_EQ(parallel.err, serial.err);
    EXPECT_GT(serial.err.size(), 100000u);
    for (const std::string file : {"BIG.pgm", "r.json", "r.sarif", ".prg2zarvo/manifest"}) {
      SCOPED_TRACE(file);
      EXPECT_TRUE(four.ContentsWithoutRoot(file) == one.ContentsWithoutRoot(file));
    }
  }
}

// The work items of a large file converted on several threads, listed by
// --status after edits to its output, are those of a conversion on one.
TEST(BatchParallel, WorkItemsOfALargeFileOnSeveralThreadsChangeNothing) {
  const char* const kLines[] = {
      "SELECT 2", "ZAP", "SELE 3", "CLOSE PROCEDURE", "@ 1,1 GET a PICTURE '@!'", "PACK", "USE",
  };
  std::string text;
  for (int i = 0; text.size() < (3u << 20); ++i) {
    text += i % 16 == 0 ? kLines[(i / 16) % 7] : "  total = total + " + std::to_string(i % 1000);
    text += "\r\n";
  }
  ScratchDirectory one;
  ScratchDirectory four;
  for (const ScratchDirectory* scratch : {&one, &four}) {
    WriteTree(scratch->Path("BIG.prg"), text);
    ASSERT_EQ(RunPrg2zarvo({"-qq", "-j", "1", "BIG.prg"}, scratch->path()).exit_status, 0);
    // Finished by hand in places: every third warning line gone, lines
    // added at the top.
    const std::string output = Contents(scratch->Path("BIG.pgm"));
    std::string edited = "* taken over by hand\r\n* twice\r\n";
    int warnings = 0;
    for (std::size_t at = 0; at < output.size();) {
      const std::size_t end = output.find('\n', at) + 1;
      const std::string line = output.substr(at, end - at);
      if (line.rfind("*!!! ", 0) != 0 || ++warnings % 3 != 0) edited += line;
      at = end;
    }
    WriteTree(scratch->Path("BIG.pgm"), edited);
  }
  const RunResult serial =
      RunPrg2zarvo({"-j", "1", "--status", "--report=s.json", "BIG.prg"}, one.path());
  const RunResult parallel =
      RunPrg2zarvo({"-j", "4", "--status", "--report=s.json", "BIG.prg"}, four.path());
  EXPECT_EQ(serial.exit_status, 0) << serial.err;
  EXPECT_EQ(parallel.exit_status, serial.exit_status);
  EXPECT_EQ(parallel.out, serial.out);
  EXPECT_EQ(parallel.err, serial.err);
  // The open items, listed at their lines in the output, go to the error
  // stream.
  EXPECT_EQ(serial.err.rfind("BIG.pgm:3:1: warning: " + test_support::PlainWarning("SELECT 2"), 0),
            0u)
      << serial.err.substr(0, 500);
  EXPECT_GT(serial.err.size(), 100000u);
  EXPECT_TRUE(four.ContentsWithoutRoot("s.json") == one.ContentsWithoutRoot("s.json"));
}

}  // namespace
}  // namespace prg2zarvo
