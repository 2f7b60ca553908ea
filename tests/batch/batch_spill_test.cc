// What a job keeps beyond its memory limit goes to temporary files and comes
// back unchanged: a batch run with a tiny limit prints, reports and writes
// exactly what a run that keeps everything in memory does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "batch/cli/batch_run.h"
#include "batch/config/options.h"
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

// A program with a diagnostic on most lines, changed and unchanged lines
// mixed so that the diff has hunks of every length, and a long line.
std::string ProgramWithManyDiagnostics(int lines, const std::string& line_end) {
  // Eleven lines, and 11, 40 and 97 share no factor, so the lines that meet an unchanged block or
  // a long line vary along the program. The last entry holds a byte that is not valid UTF-8 alone,
  // plus quotes and angle brackets, which JSON and HTML have to escape.
  const char* const kLines[] = {
      "USE",
      "  SELECT 2",
      "@ 1,1 GET a PICTURE '@!'",
      "    ZAP",
      "SET COLOR TO W/B",
      "SELE 3",
      "x = 1",
      "SET DELETED ON",
      "  @ 2,2 SAY b PICTURE 'Y'",
      "PACK",
      "* \x81 comment \"quoted\" <b>",
  };
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i % 97 == 50) {
      // 13 + 5000 + 2 = 5015 bytes before the line end, so one such line alone exceeds 4096, the
      // largest of the small limits tried below.
      text += "SET COLOR TO " + std::string(5000, 'W') + "/B" + line_end;
    } else if (i % 40 < 10) {
      text += "y = " + std::to_string(i) + line_end;  // unchanged: hunks end
    } else {
      text += std::string(kLines[i % 11]) + line_end;
    }
  }
  return text;
}

// Writes the same bytes under whichever root it is given, so results from different scratch
// directories can be compared. The sources cover both line endings, both cases of the extension, a
// single line and no bytes at all.
void WriteApplication(const std::string& root) {
  WriteTree(root + "/app/MAIN.prg", ProgramWithManyDiagnostics(1500, "\r\n"));
  WriteTree(root + "/app/sub/LF.prg", ProgramWithManyDiagnostics(700, "\n"));
  WriteTree(root + "/app/sub/SMALL.PRG", "ZAP\r\n");
  WriteTree(root + "/app/sub/EMPTY.prg", "");
}

// Runs the batch front end in a child process (so that its output is
// captured like the binary's) with `spill_memory` bytes kept in memory.
RunResult RunWithSpillLimit(const std::vector<std::string>& args, const std::string& directory,
                            std::size_t spill_memory) {
  test_support::RunRequest request;
  request.directory = directory;
  // The run happens inside the setup hook, which ends the child itself, so the request needs no
  // arguments. Capturing by value gives the hook its own strings, and argv points into them.
  request.setup = [args, spill_memory] {
    std::vector<const char*> argv = {"prg2zarvo"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const ParseResult parsed = ParseOptions(static_cast<int>(argv.size()), argv.data());
    if (!parsed.ok()) _exit(100);
    BatchSettings settings;
    settings.spill_memory = spill_memory;
    const int status = RunBatch(parsed.options, settings);
    // _exit does not flush stdio buffers; without this, output still buffered would be missing
    // from the captured result.
    std::fflush(nullptr);
    _exit(status);
    // Not reached, but it gives the lambda its bool return type.
    return false;
  };
  return test_support::RunBinary(request);
}

TEST(BatchSpill, ATinyMemoryLimitChangesNothing) {
  const std::vector<std::string> args = {"--diff", "--report", "r.json", "--report", "r.sarif",
                                         "--html", "site",     "-o",     "out",      "app"};
  ScratchDirectory unlimited;
  WriteApplication(unlimited.path());
  std::vector<std::string> with_jobs = args;
  // The reference run uses one job while two of the limited runs use 3 and 2, so the comparison
  // also shows that output does not depend on the job count.
  with_jobs.insert(with_jobs.begin(), {"-j", "1"});
  const RunResult expected =
      RunWithSpillLimit(with_jobs, unlimited.path(), std::numeric_limits<std::size_t>::max());
  ASSERT_EQ(expected.exit_status, 0) << expected.err.substr(0, 2000);
  ASSERT_GT(expected.err.size(), 40000u);  // far beyond the limits below
  ASSERT_GT(expected.out.size(), 40000u);

  const struct {
    std::size_t limit;
    const char* jobs;
  } kCases[] = {{1, "1"}, {64, "3"}, {4096, "2"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", -j " + c.jobs);
    ScratchDirectory scratch;
    WriteApplication(scratch.path());
    std::vector<std::string> run_args = args;
    run_args.insert(run_args.begin(), {"-j", c.jobs});
    const RunResult run = RunWithSpillLimit(run_args, scratch.path(), c.limit);
    EXPECT_EQ(run.exit_status, 0);
    // Comparable across scratch directories because every path in the arguments is relative to the
    // run's own directory.
    EXPECT_EQ(run.err, expected.err);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(Contents(scratch.Path("r.json")), Contents(unlimited.Path("r.json")));
    EXPECT_EQ(scratch.ContentsWithoutRoot("r.sarif"), unlimited.ContentsWithoutRoot("r.sarif"));
    for (const std::string tree : {"site", "out"}) {
      const std::vector<std::string> files = ListTree(unlimited.Path(tree));
      // Stops the test on a missing or extra file, so the loop below compares trees with the same
      // names.
      ASSERT_EQ(ListTree(scratch.Path(tree)), files);
      for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Contents(scratch.Path(tree + "/" + file)),
                  Contents(unlimited.Path(tree + "/" + file)));
      }
    }
  }

  // The binary, with its own limit, agrees too.
  ScratchDirectory binary;
  WriteApplication(binary.path());
  const RunResult run = RunPrg2zarvo(with_jobs, binary.path());
  EXPECT_EQ(run.err, expected.err);
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(binary.ContentsWithoutRoot("r.sarif"), unlimited.ContentsWithoutRoot("r.sarif"));
  test_support::ValidateJsonReport(binary.Path("r.json"));
  test_support::ValidateSarif(binary.Path("r.sarif"));
}

TEST(BatchSpill, ASpillThatCannotBeMadeFailsTheFileAndKeepsItsOutput) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("BIG.prg"), ProgramWithManyDiagnostics(20, "\r\n"));
  ASSERT_EQ(RunPrg2zarvo({"-qq", "BIG.prg"}, scratch.path()).exit_status, 0);
  const std::string previous = Contents(scratch.Path("BIG.pgm"));
  // 62 of the 6000 lines are long ones, 62 * 5017 = 311054 bytes by themselves, enough to make the
  // binary spill under its own limit.
  WriteTree(scratch.Path("BIG.prg"), ProgramWithManyDiagnostics(6000, "\r\n"));

  test_support::RunRequest request;
  request.directory = scratch.path();
  request.args = {"-qq", "BIG.prg"};
  // Set only in the child, so the test process keeps its own TMPDIR.
  request.setup = [] { return setenv("TMPDIR", "/nonexistent-prg2zarvo-directory", 1) == 0; };
  const RunResult run = test_support::RunBinary(request, test_support::BinaryPath());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "prg2zarvo: /nonexistent-prg2zarvo-directory: No such file or directory\n");
  // The output of the 20-line program must survive byte for byte, neither truncated nor partly
  // replaced.
  EXPECT_EQ(Contents(scratch.Path("BIG.pgm")), previous);
}

}  // namespace
}  // namespace prg2zarvo
