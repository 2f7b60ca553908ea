// A run started with a standard stream closed: files opened on the numbers
// of the missing streams are neither kept open nor taken for the streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "batch/job/job.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

TEST(StandardStreams, AClosedInputIsNotReadThroughASource) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("1.prg"), "CLEAR\r\nUSE stock\r\n");
  WriteTree(scratch.Path("2.prg"), "x = 1\r\n");
  test_support::RunRequest request;
  request.args = {"-qq", "-j", "1", "1.prg", "2.prg", "-"};
  request.directory = scratch.path();
  request.setup = [] { return ::close(STDIN_FILENO) == 0; };
  const RunResult run = test_support::RunBinary(request);
  // "1.prg" is converted first, its source opened on descriptor 0; the
  // standard input, converted last, is still the closed one.
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "prg2zarvo: <stdin>: Bad file descriptor\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Contents(scratch.Path("1.pgm")), "CLEAR\r\nUSE stock\r\n");
  EXPECT_EQ(Contents(scratch.Path("2.pgm")), "x = 1\r\n");
}

TEST(StandardStreams, ASourceOpenedOnDescriptorZeroIsClosedWithItsJob) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("a.prg"), "x = 1\r\n");
  Options options;
  const std::set<FileId> source_ids;
  const OutputStates states;
  JobContext context;
  context.options = &options;
  context.source_ids = &source_ids;
  context.states = &states;
  SourceFile file;
  file.path = scratch.Path("a.prg");
  file.source_place = SplitAtName(file.path);
  file.output_directory = scratch.path();
  file.output_place = {scratch.path(), ""};
  file.output_name = "a.pgm";
  file.output_path = scratch.Path("a.pgm");

  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ::close(STDIN_FILENO);
  const FileResult result = ConvertFile(file, context);
  const bool still_open = ::fcntl(STDIN_FILENO, F_GETFD) != -1;
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(result.status, FileStatus::kConverted);
  EXPECT_FALSE(still_open);
}

}  // namespace
}  // namespace prg2zarvo
