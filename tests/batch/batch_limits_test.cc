// The batch front end within the limits it is given: little memory, few
// open files, a reader of its output that goes away. Each ends the run
// with a message, or not at all, and never with an abort or temporary
// files left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::ListTree;
using test_support::RunBinary;
using test_support::RunPrg2zarvo;
using test_support::RunRequest;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// The output file of the program "ZAP", as the plain conversion writes it.
std::string ZapOutput() { return "*!!! " + test_support::PlainWarning("ZAP") + "\r\n"; }

// A tree of `files` program files in three directories.
void WriteApplication(const ScratchDirectory& scratch, int files) {
  for (int i = 0; i < files; ++i) {
    WriteTree(scratch.Path("app/d" + std::to_string(i % 3) + "/F" + std::to_string(i) + ".prg"),
              "ZAP\r\n");
  }
}

// How many outputs, and how many temporary files, lie below the directory.
void CountOutputs(const std::string& directory, int* outputs, int* temporaries) {
  *outputs = 0;
  *temporaries = 0;
  for (const std::string& name : ListTree(directory)) {
    // The bases in the state folders are named as their outputs are.
    const bool state = name.find(".prg2zarvo/") != std::string::npos;
    if (!state && name.size() > 4 && name.substr(name.size() - 4) == ".pgm") ++*outputs;
    if (name.find("prg2zarvo-tmp") != std::string::npos) ++*temporaries;
  }
}

RunResult RunLimited(const ScratchDirectory& scratch, std::vector<std::string> args, int resource,
                     rlim_t limit) {
  RunRequest request;
  request.args = std::move(args);
  request.directory = scratch.path();
  request.setup = [resource, limit] {
    const struct rlimit value = {limit, limit};
    return ::setrlimit(resource, &value) == 0;
  };
  return RunBinary(request);
}

// With too little memory for a thread per core, the files are converted on
// the threads there is room for; a file too large for the memory left
// fails by itself, with a message, and takes nothing else with it.
TEST(BatchLimits, LittleMemoryMeansFewerThreadsAndAFailedFile) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer runtime reserves more address space than the limit";
#endif
  ScratchDirectory scratch;
  WriteApplication(scratch, 60);
  RunResult run = RunLimited(scratch, {"-q", "app"}, RLIMIT_AS, 150000 << 10);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  int outputs = 0;
  int temporaries = 0;
  CountOutputs(scratch.Path("app"), &outputs, &temporaries);
  EXPECT_EQ(outputs, 60);

  // One line of 100 MB, and its review page, cannot be held in 180 MB.
  WriteTree(scratch.Path("big/LINE.prg"), std::string(100 << 20, 'x') + "\r\n");
  WriteTree(scratch.Path("big/SMALL.prg"), "ZAP\r\n");
  run = RunLimited(scratch, {"-q", "--html", "site", "big"}, RLIMIT_AS, 180 << 20);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("Cannot allocate memory\n"), std::string::npos) << run.err;
  EXPECT_EQ(Contents(scratch.Path("big/SMALL.pgm")), ZapOutput());
  CountOutputs(scratch.path(), &outputs, &temporaries);
  EXPECT_EQ(temporaries, 0);
}

// With few files allowed open, fewer files are converted at once: none
// fails for want of a descriptor that one job fewer would have left.
TEST(BatchLimits, FewOpenFilesMeanFewerJobs) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
  ScratchDirectory scratch;
  WriteApplication(scratch, 60);
  const RunResult run = RunLimited(scratch, {"-qq", "app"}, RLIMIT_NOFILE, 16);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  int outputs = 0;
  int temporaries = 0;
  CountOutputs(scratch.Path("app"), &outputs, &temporaries);
  EXPECT_EQ(outputs, 60);
}

// A tree of more output directories than files may be open converts whole:
// the soft limit is raised to the hard one, and where the hard one is the
// bound, the directories are locked a group at a time.
TEST(BatchLimits, MoreOutputDirectoriesThanOpenFiles) {
  constexpr int kDirectories = 1100;
  ScratchDirectory scratch;
  for (int i = 0; i < kDirectories; ++i) {
    WriteTree(scratch.Path("app/d" + std::to_string(i) + "/F.prg"), "ZAP\r\n");
  }
  struct rlimit present;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &present), 0);
  for (const bool hard_too : {false, true}) {
    SCOPED_TRACE(hard_too ? "soft and hard limit 1024" : "soft limit 1024");
    if (!hard_too && present.rlim_max <= 1024) continue;
    for (int i = 0; i < kDirectories; ++i)
      ::unlink(scratch.Path("app/d" + std::to_string(i) + "/F.pgm").c_str());
    RunRequest request;
    request.args = {"-qq", "app"};
    request.directory = scratch.path();
    request.setup = [hard_too, present] {
      const struct rlimit value = {1024, hard_too ? 1024 : present.rlim_max};
      return ::setrlimit(RLIMIT_NOFILE, &value) == 0;
    };
    const RunResult run = RunBinary(request);
    EXPECT_EQ(run.exit_status, 0) << run.err.substr(0, 2000);
    int outputs = 0;
    int temporaries = 0;
    CountOutputs(scratch.Path("app"), &outputs, &temporaries);
    EXPECT_EQ(outputs, kDirectories);
    EXPECT_EQ(temporaries, 0);
    // Every group's records were saved: all up to date now.
    request.args = {"-q", "app"};
    const RunResult again = RunBinary(request);
    EXPECT_NE(again.err.find("0 converted, 1100 unchanged"), std::string::npos)
        << again.err.substr(again.err.size() - std::min<std::size_t>(again.err.size(), 500));
  }
}

// Under an open-file limit that locks two output directories at a time,
// the orphans are those a run without a limit finds: each once, counted,
// the deleted source of a directory that still receives files and those of
// directories that receive none alike.
TEST(BatchLimits, OrphansAreFoundWhateverTheGroups) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
  ScratchDirectory scratch;
  for (int i = 0; i < 5; ++i) {
    WriteTree(scratch.Path("app/d" + std::to_string(i) + "/KEPT.prg"), "CLEAR\r\n");
  }
  const std::vector<std::string> gone = {"app/d0/GONE.prg", "app/d3/GONE.prg", "app/e1/GONE.prg",
                                         "app/e2/GONE.prg", "app/e2/sub/GONE.prg"};
  for (const std::string& path : gone) WriteTree(scratch.Path(path), "ZAP\r\n");
  ASSERT_EQ(RunPrg2zarvo({"-q", "app"}, scratch.path()).exit_status, 0);
  for (const std::string& path : gone) ::unlink(scratch.Path(path).c_str());

  for (const rlim_t limit : {rlim_t{16}, rlim_t{4096}}) {
    SCOPED_TRACE(limit);
    const RunResult run = RunLimited(scratch, {"app"}, RLIMIT_NOFILE, limit);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    for (const std::string& path : gone) {
      const std::string output = path.substr(0, path.size() - 3) + "pgm";
      const std::string line =
          output + ": orphaned: its source " + path + " is gone; the output is kept as it is\n";
      const std::size_t at = run.err.find(line);
      EXPECT_NE(at, std::string::npos) << line << run.err;
      EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << line << run.err;
    }
    EXPECT_NE(run.err.find(": 0 converted, 5 unchanged, 0 skipped, 5 orphaned, 0 failed\n"),
              std::string::npos)
        << run.err;
  }
}

// A reader of the diff that stops reading ends the diff, not the run: the
// outputs and their records are written, and the run says what happened.
TEST(BatchLimits, AClosedStandardOutputEndsOnlyTheDiff) {
  ScratchDirectory scratch;
  WriteApplication(scratch, 60);
  RunRequest request;
  request.args = {"-q", "-j", "4", "--diff", "app"};
  request.directory = scratch.path();
  request.setup = [] {
    int gone[2];
    if (::pipe(gone) != 0) return false;
    ::close(gone[0]);
    return ::dup2(gone[1], 1) == 1;
  };
  RunResult run = RunBinary(request);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 1);
  const std::string last_line = "prg2zarvo: standard output: Broken pipe\n";
  EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), last_line.size())), last_line);
  int outputs = 0;
  int temporaries = 0;
  CountOutputs(scratch.Path("app"), &outputs, &temporaries);
  EXPECT_EQ(outputs, 60);
  EXPECT_EQ(temporaries, 0);
  // Recorded: changed sources replace the outputs without --force.
  WriteApplication(scratch, 60);
  for (int i = 0; i < 60; i += 7) {
    WriteTree(scratch.Path("app/d" + std::to_string(i % 3) + "/F" + std::to_string(i) + ".prg"),
              "PACK\r\n");
  }
  run = RunPrg2zarvo({"-q", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
}

}  // namespace
}  // namespace prg2zarvo
