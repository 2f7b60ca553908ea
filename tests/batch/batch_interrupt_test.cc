// A batch run stopped in the middle of a file leaves the previous output as
// it was, and no temporary file that could be taken for an output.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::ScratchDirectory;
using test_support::WriteTree;

constexpr char kTemporaryPrefix[] = ".prg2zarvo-tmp-";

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (struct dirent* entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

// The size of the temporary output in `directory`, -1 while there is none.
long TemporarySize(const std::string& directory) {
  for (const std::string& name : Names(directory)) {
    if (name.rfind(kTemporaryPrefix, 0) != 0) continue;
    struct stat info;
    if (stat((directory + "/" + name).c_str(), &info) == 0) return info.st_size;
  }
  return -1;
}

TEST(BatchInterrupt, StoppedRunLeavesThePreviousOutput) {
  for (const int signal_number : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal_number == SIGKILL ? "SIGKILL" : "SIGTERM");
    ScratchDirectory scratch;
    WriteTree(scratch.Path("X.prg"), "ZAP\r\n");
    ASSERT_EQ(RunPrg2zarvo({"-qq", "X.prg"}, scratch.path()).exit_status, 0);
    const std::string previous = Contents(scratch.Path("X.pgm"));
    ASSERT_EQ(previous, "*!!! " + test_support::PlainWarning("ZAP") + "\r\n");

    // The source becomes a FIFO fed from here, so that the run is surely in
    // the middle of the file when it is stopped.
    ASSERT_EQ(unlink((scratch.Path("X.prg")).c_str()), 0);
    ASSERT_EQ(mkfifo((scratch.Path("X.prg")).c_str(), 0666), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(scratch.path().c_str()) != 0) _exit(126);
      execl(PRG2ZARVO_BINARY, PRG2ZARVO_BINARY, "-qq", "--dos-line-ends", "X.prg",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const int fifo = open((scratch.Path("X.prg")).c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    std::string chunk;
    for (int i = 0; i < 4096; ++i) chunk += "DO WHILE x < 10\r\n";
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(write(fifo, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    }
    // Wait until part of the new output has reached the temporary file.
    for (int i = 0; i < 10000 && TemporarySize(scratch.path()) <= 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(TemporarySize(scratch.path()), 0);
    kill(pid, signal_number);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fifo);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);

    EXPECT_EQ(Contents(scratch.Path("X.pgm")), previous);
    for (const std::string& name : Names(scratch.path())) {
      SCOPED_TRACE(name);
      if (name.size() >= 4 && name.substr(name.size() - 4) == ".pgm") {
        EXPECT_EQ(name, "X.pgm");
      }
    }
    // SIGKILL cannot be caught, so its temporary file stays; any other stop
    // removes it.
    EXPECT_EQ(TemporarySize(scratch.path()) >= 0, signal_number == SIGKILL);
  }
}

}  // namespace
}  // namespace prg2zarvo
