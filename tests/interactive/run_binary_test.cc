// The interactive run of the real binary with redirected input, on real files:
// every way a run can fail, on the condition that causes it.
#include "support/run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "interactive/dialogue.h"
#include "support/plain_conversion.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"

namespace prg2zarvo {
namespace {

using test_support::PathExists;
using test_support::ReadFile;
using test_support::RunBinary;
using test_support::RunRequest;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteFile;

// The output file of the program "ZAP", as the plain conversion writes it.
std::string ZapOutput() { return "*!!! " + test_support::PlainWarning("ZAP") + "\r\n"; }

// What a redirected console shows up to and including the echoed reply.
std::string Dialogue(const std::string& reply) {
  return "dBASE III/Clipper To Zarvo Conversion Utility\r\n" + std::string(kCreditsLine) +
         "\r\nMay 19 1988\r\n \r\n" + std::string(kPrompt) + reply + "\r\n";
}

class RedirectedRun : public ::testing::Test {
 protected:
  RunResult Run(const std::string& reply, std::function<bool()> setup = nullptr,
                const std::string& binary = test_support::BinaryPath()) {
    RunRequest request;
    request.input = reply + "\n";
    request.directory = dir_.path();
    request.setup = std::move(setup);
    return RunBinary(request, binary);
  }

  // The run ended with the error report `message` (with its location suffix)
  // and exit status 1.
  static void ExpectReport(const RunResult& result, const std::string& reply,
                           const std::string& message) {
    EXPECT_FALSE(result.setup_failed);
    EXPECT_EQ(result.out, Dialogue(reply) + "\r\n" + message + "\r\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 1);
  }

  std::string Path(const std::string& name) const { return dir_.Path(name); }

  ScratchDirectory dir_;
};

TEST_F(RedirectedRun, NormalRunReplacesTheOutputAndEndsSilently) {
  ASSERT_TRUE(WriteFile(Path("Main.prg"), "x = 1\r\n\r\n    y = 2\r\n"));
  ASSERT_TRUE(WriteFile(Path("Main.pgm"), "former contents, longer than what replaces them\r\n"));
  for (const char* input : {"Main\n", "  Main\r\n", "Main"}) {
    SCOPED_TRACE(input);
    RunRequest request;
    request.input = input;
    request.directory = dir_.path();
    const RunResult result = RunBinary(request);
    std::string reply = input;
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    EXPECT_EQ(result.out, Dialogue(reply));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFile(Path("Main.pgm")), "x = 1\r\n\r\n    y = 2\r\n");
  }
}

// An output that a batch run's state records as edited by hand since is kept
// as a numbered copy before it is replaced; one as prg2zarvo wrote it, or
// one without state, is replaced as ever. The dialogue is the same in each.
TEST_F(RedirectedRun, AnOutputEditedSinceABatchRunIsKeptFirst) {
  test_support::WriteTree(Path("app/MAIN.prg"), "ZAP\r\n");
  ASSERT_EQ(test_support::RunPrg2zarvo({"-qq", "app"}, dir_.path()).exit_status, 0);
  const std::string converted = ZapOutput();
  // As written: replaced, nothing kept.
  RunResult result = Run("app/MAIN");
  EXPECT_EQ(result.out, Dialogue("app/MAIN"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_FALSE(PathExists(Path("app/MAIN.pgm.~1~")));
  // Edited, and closed to others: kept with its bits, twice over.
  for (const char* copy : {"app/MAIN.pgm.~1~", "app/MAIN.pgm.~2~"}) {
    SCOPED_TRACE(copy);
    ASSERT_TRUE(WriteFile(Path("app/MAIN.pgm"), "* finished by hand: swordfish\r\n"));
    ASSERT_EQ(::chmod(Path("app/MAIN.pgm").c_str(), 0600), 0);
    result = Run("app/MAIN");
    EXPECT_EQ(result.out, Dialogue("app/MAIN"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFile(Path("app/MAIN.pgm")), converted);
    EXPECT_EQ(ReadFile(Path(copy)), "* finished by hand: swordfish\r\n");
    struct stat status;
    ASSERT_EQ(::stat(Path(copy).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
  }
  // Without a state folder, the output is replaced as it always was.
  ASSERT_TRUE(WriteFile(Path("MAIN.prg"), "ZAP\r\n"));
  ASSERT_TRUE(WriteFile(Path("MAIN.pgm"), "* by hand\r\n"));
  result = Run("MAIN");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(Path("MAIN.pgm")), converted);
  EXPECT_FALSE(PathExists(Path("MAIN.pgm.~1~")));
}

TEST_F(RedirectedRun, ReplyIsCutAt255Characters) {
  const std::string directory(200, 'd');
  const std::string name(54, 'n');
  ASSERT_EQ(::mkdir(Path(directory).c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(Path(directory + "/" + name + ".prg"), "x = 1\r\n"));
  const std::string reply = directory + "/" + name;
  ASSERT_EQ(reply.size(), 255u);
  const RunResult result = Run(reply + "IGNORED");
  EXPECT_EQ(result.out, Dialogue(reply));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(Path(reply + ".pgm")), "x = 1\r\n");
}

TEST_F(RedirectedRun, MissingSourceLeavesTheOutputAlone) {
  ASSERT_TRUE(WriteFile(Path("x.pgm"), "kept\r\n"));
  ExpectReport(Run("x"), "x", "File not found while opening x.prg");
  EXPECT_EQ(ReadFile(Path("x.pgm")), "kept\r\n");
}

// On a file system that tells case apart, a name typed in other case than
// the file's (in its directory too) is found as DOS found it.
TEST_F(RedirectedRun, FindsAnUpperCaseNameAsDosDid) {
  ASSERT_EQ(::mkdir(Path("APP").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(Path("APP/MOD1D.PRG"), "DO WHILE .T.\r\nENDDO\r\n"));
  const RunResult result = Run("app/Mod1d");
  EXPECT_EQ(result.out, Dialogue("app/Mod1d"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(Path("APP/MOD1D.PGM")), "WHILE .T.\r\nENDWHILE\r\n");
  EXPECT_FALSE(PathExists(Path("app/Mod1d.pgm")));
  EXPECT_FALSE(PathExists(Path("APP/MOD1D.pgm")));
}

TEST_F(RedirectedRun, MissingDirectory) {
  ASSERT_TRUE(WriteFile(Path("file"), "not a directory"));
  for (const char* reply : {"nodir/x", "nodir/deeper/x", "file/x"}) {
    SCOPED_TRACE(reply);
    ExpectReport(Run(reply), reply, std::string("Path not found while opening ") + reply + ".prg");
  }
}

TEST_F(RedirectedRun, SourceIsADirectory) {
  ASSERT_EQ(::mkdir(Path("x.prg").c_str(), 0755), 0);
  ExpectReport(Run("x"), "x", "Path/File access error while opening x.prg");
  EXPECT_FALSE(PathExists(Path("x.pgm")));
}

TEST_F(RedirectedRun, OutputIsADirectory) {
  ASSERT_TRUE(WriteFile(Path("x.prg"), "x = 1\r\n"));
  ASSERT_EQ(::mkdir(Path("x.pgm").c_str(), 0755), 0);
  ExpectReport(Run("x"), "x", "Path/File access error while opening x.pgm");
  struct stat st;
  ASSERT_EQ(::stat(Path("x.pgm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Runs the child as an ordinary user: access checks do not apply to root.
bool BecomeNobody() { return test_support::BecomeUser(); }

TEST_F(RedirectedRun, RefusedAccess) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_TRUE(WriteFile(Path("locked.prg"), "x = 1\r\n"));
  ASSERT_EQ(::chmod(Path("locked.prg").c_str(), 0), 0);
  ASSERT_TRUE(WriteFile(Path("ro.prg"), "x = 1\r\n"));
  ASSERT_TRUE(WriteFile(Path("ro.pgm"), "kept\r\n"));
  ASSERT_EQ(::chmod(Path("ro.pgm").c_str(), 0444), 0);

  const std::string binary = test_support::CopyBinaryTo(dir_.path());
  const RunResult probe = Run("locked", BecomeNobody, binary);
  if (probe.setup_failed) GTEST_SKIP() << "cannot run the child as an ordinary user";
  ExpectReport(probe, "locked", "Path/File access error while opening locked.prg");
  EXPECT_FALSE(PathExists(Path("locked.pgm")));

  ExpectReport(Run("ro", BecomeNobody, binary), "ro",
               "Path/File access error while opening ro.pgm");
  EXPECT_EQ(ReadFile(Path("ro.pgm")), "kept\r\n");
}

// Where the directory takes no new file but the output itself may be
// written, the output is written in place, as replacing it asks.
TEST_F(RedirectedRun, OutputInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  ASSERT_TRUE(WriteFile(Path("x.prg"), "ZAP\r\n"));
  ASSERT_TRUE(WriteFile(Path("x.pgm"), "former contents\r\n"));
  ASSERT_EQ(::chmod(Path("x.pgm").c_str(), 0666), 0);
  const std::string binary = test_support::CopyBinaryTo(dir_.path());
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const RunResult result = Run("x", BecomeNobody, binary);
  EXPECT_EQ(result.out, Dialogue("x"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(Path("x.pgm")), ZapOutput());
}

TEST_F(RedirectedRun, OutputHeldByARunningProgram) {
  // A program file that is running cannot be opened for writing: the
  // system's own sharing conflict.
  const std::optional<std::string> sleeper = ReadFile("/bin/sleep");
  if (!sleeper) GTEST_SKIP() << "no /bin/sleep to run";
  ASSERT_TRUE(WriteFile(Path("x.prg"), "x = 1\r\n"));
  ASSERT_TRUE(WriteFile(Path("x.pgm"), *sleeper));
  ASSERT_EQ(::chmod(Path("x.pgm").c_str(), 0755), 0);
  const pid_t running = test_support::StartProcess({Path("x.pgm"), "60"});
  ASSERT_GT(running, 0);
  const int probe = ::open(Path("x.pgm").c_str(), O_WRONLY);
  const int probe_error = errno;
  if (probe >= 0) ::close(probe);
  if (probe >= 0 || probe_error != ETXTBSY) {
    test_support::StopProcess(running);
    GTEST_SKIP() << "this system lets a running program file be written";
  }
  ExpectReport(Run("x"), "x", "Permission denied while opening x.pgm");
  test_support::StopProcess(running);
  EXPECT_EQ(ReadFile(Path("x.pgm")), sleeper);
}

TEST_F(RedirectedRun, NoFreeDescriptorForTheOutput) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
  ASSERT_TRUE(WriteFile(Path("x.prg"), "x = 1\r\n"));
  // Standard input, output and error and the source take the four allowed.
  const RunResult result = Run("x", [] {
    const struct rlimit limit = {4, 4};
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
  });
  ExpectReport(result, "x", "Too many files while opening x.pgm");
  EXPECT_FALSE(PathExists(Path("x.pgm")));
}

TEST_F(RedirectedRun, FullDisk) {
  test_support::SmallDisk disk(Path("disk"), 256 << 10);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  // The source lies elsewhere; its conversion does not fit.
  std::string source;
  for (int i = 0; i < 40000; ++i) source += "x = " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(WriteFile(Path("big.prg"), source));
  ASSERT_EQ(::symlink("../big.prg", Path("disk/x.prg").c_str()), 0);
  ASSERT_TRUE(WriteFile(Path("disk/x.pgm"), "previous\r\n"));
  disk.Fill(64 << 10);
  const RunResult result = Run("disk/x");
  EXPECT_EQ(result.exit_status, 1);
  const std::string report = "\r\nDisk full while writing disk/x.pgm at line ";
  EXPECT_EQ(result.out.rfind(Dialogue("disk/x") + report, 0), 0u) << result.out;
  // What fitted replaced the previous output.
  const std::optional<std::string> written = ReadFile(Path("disk/x.pgm"));
  ASSERT_TRUE(written);
  EXPECT_GT(written->size(), 0u);
  EXPECT_LT(written->size(), source.size());
  EXPECT_EQ(source.compare(0, written->size(), *written), 0);
  EXPECT_EQ(ReadFile(Path("big.prg")), source);
}

// The source is never written, whatever name leads to it: an output that
// is the source itself, through a hard or a symbolic link, is a file the
// run may not write.
TEST_F(RedirectedRun, OutputThatIsTheSourceIsRefused) {
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    ASSERT_TRUE(WriteFile(Path("x.prg"), "ZAP\r\n"));
    ::unlink(Path("x.pgm").c_str());
    ASSERT_EQ(hard ? ::link(Path("x.prg").c_str(), Path("x.pgm").c_str())
                   : ::symlink("x.prg", Path("x.pgm").c_str()),
              0);
    ExpectReport(Run("x"), "x", "Path/File access error while opening x.pgm");
    EXPECT_EQ(ReadFile(Path("x.prg")), "ZAP\r\n");
  }
}

// A link in the output's place is replaced by the output, never written
// through, and a new output is never more open than its source.
TEST_F(RedirectedRun, OutputReplacesALinkAndTakesTheSourcesBits) {
  ASSERT_TRUE(WriteFile(Path("elsewhere"), "kept\r\n"));
  ASSERT_EQ(::chmod(Path("elsewhere").c_str(), 06755), 0);
  const struct {
    mode_t source;
    mode_t output;
  } kModes[] = {{0600, 0600}, {0640, 0640}, {0755, 0644}, {04775, 0664}, {0444, 0444}};
  for (const auto& c : kModes) {
    SCOPED_TRACE(c.source);
    ASSERT_TRUE(WriteFile(Path("x.prg"), "ZAP\r\n"));
    ASSERT_EQ(::chmod(Path("x.prg").c_str(), c.source), 0);
    ::unlink(Path("x.pgm").c_str());
    ASSERT_EQ(::symlink("elsewhere", Path("x.pgm").c_str()), 0);
    const RunResult result = Run("x", [] {
      ::umask(002);
      return true;
    });
    EXPECT_EQ(result.out, Dialogue("x"));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFile(Path("elsewhere")), "kept\r\n");
    EXPECT_EQ(ReadFile(Path("x.pgm")), ZapOutput());
    struct stat st;
    ASSERT_EQ(::lstat(Path("x.pgm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.output);
  }
}

// Stopped by a signal in the middle of the conversion, the run leaves the
// previous output as it was, and nothing else beside it.
TEST_F(RedirectedRun, StoppedRunLeavesThePreviousOutput) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ScratchDirectory dir;
    ASSERT_TRUE(WriteFile(dir.Path("x.pgm"), "previous\r\n"));
    // The source is a FIFO fed from here, so that the run is surely in the
    // middle of it when it is stopped.
    ASSERT_EQ(::mkfifo(dir.Path("x.prg").c_str(), 0666), 0);
    int reply[2];
    ASSERT_EQ(::pipe(reply), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(reply[0], 0);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execl(PRG2ZARVO_BINARY, PRG2ZARVO_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(reply[0]);
    ASSERT_EQ(::write(reply[1], "x\n", 2), 2);
    const int fifo = ::open(dir.Path("x.prg").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const std::string chunk(1 << 16, 'x');
    ASSERT_EQ(::write(fifo, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    // The run has read the reply and opened the output once it reads the
    // source; a moment more, and it writes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, signal_number);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fifo);
    ::close(reply[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(ReadFile(dir.Path("x.pgm")), "previous\r\n");
    EXPECT_EQ(test_support::ListTree(dir.path()), (std::vector<std::string>{"x.pgm", "x.prg"}));
  }
}

// A console that cannot be written (a full device, a closed stream) is a
// failure of the run, said on standard error, whatever became of the
// output.
TEST_F(RedirectedRun, ConsoleThatCannotBeWrittenFailsTheRun) {
  ASSERT_TRUE(WriteFile(Path("x.prg"), "ZAP\r\n"));
  const struct {
    const char* name;
    std::function<bool()> setup;
    const char* error;
  } kConsoles[] = {
      {"full", [] { return ::dup2(::open("/dev/full", O_WRONLY), 1) == 1; },
       "prg2zarvo: standard output: No space left on device\n"},
      {"closed", [] { return ::close(1) == 0; },
       "prg2zarvo: standard output: Bad file descriptor\n"},
  };
  for (const auto& c : kConsoles) {
    SCOPED_TRACE(c.name);
    ::unlink(Path("x.pgm").c_str());
    const RunResult result = Run("x", c.setup);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(ReadFile(Path("x.pgm")), ZapOutput());
  }
}

TEST_F(RedirectedRun, WriteLimitKeepsWhatFitted) {
  // A file size limit stops the writes part-way, as a disk that fills up
  // during the run does.
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "x = " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(WriteFile(Path("x.prg"), source));
  constexpr rlim_t kRoom = 100000;
  const RunResult result = Run("x", [] {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {kRoom, kRoom};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  EXPECT_EQ(result.exit_status, 1);
  const std::string report = "\r\nDisk full while writing x.pgm at line ";
  EXPECT_EQ(result.out.rfind(Dialogue("x") + report, 0), 0u) << result.out;
  EXPECT_EQ(ReadFile(Path("x.pgm")), source.substr(0, kRoom));
}

// A large file is converted on several threads; where the system lets fewer
// threads start, or none, the run converts on those it has, and the output
// is the same.
TEST_F(RedirectedRun, ThreadsThatCannotStartChangeNothing) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  const std::string binary = test_support::CopyBinaryTo(dir_.path());
  const char* const kLines[] = {
      "SET PROCEDURE TO lib", "CLOSE PROCEDURE", "USE stock", "USE", "  x = 1", "SELECT 2", "ZAP"};
  std::string source;
  for (int i = 0; source.size() < (3u << 20); ++i) {
    source += kLines[i % 7 == 0 ? (i / 7) % 7 : 4];
    source += "\r\n";
  }
  ASSERT_TRUE(WriteFile(Path("big.prg"), source));
  ASSERT_EQ(Run("big").exit_status, 0);
  const std::optional<std::string> expected = ReadFile(Path("big.pgm"));
  ASSERT_TRUE(expected);

  // Threads count against the limit of processes of the user who runs
  // them; a user of its own keeps other runs out of the count, and the limit
  // does not bind root. 1: no thread at all; 2: the writer alone, no thread
  // to convert; more: some of the threads.
  const uid_t user = 50000 + static_cast<uid_t>(::getpid() % 10000);
  for (const rlim_t most : {1, 2, 3, 5}) {
    SCOPED_TRACE(most);
    ASSERT_EQ(::unlink(Path("big.pgm").c_str()), 0);
    const RunResult result = Run(
        "big",
        [most, user] {
          const struct rlimit limit = {most, most};
          // The leak check at exit needs a thread of its own.
          return ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1) == 0 &&
                 ::setrlimit(RLIMIT_NPROC, &limit) == 0 && ::setgroups(0, nullptr) == 0 &&
                 ::setresgid(user, user, user) == 0 && ::setresuid(user, user, user) == 0;
        },
        binary);
    if (result.setup_failed) GTEST_SKIP() << "cannot run the child as another user";
    EXPECT_EQ(result.out, Dialogue("big"));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(ReadFile(Path("big.pgm")) == expected);
  }
}

TEST_F(RedirectedRun, InputPastEndOfFile) {
  const std::string prompt(kPrompt);
  const struct {
    const char* input;
    std::string out;
  } cases[] = {
      {"", Dialogue("").substr(0, Dialogue("").size() - 2)},
      {"A,B\n", Dialogue("A,B") + "Redo from start\r\n" + prompt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    RunRequest request;
    request.input = c.input;
    request.directory = dir_.path();
    const RunResult result = RunBinary(request);
    EXPECT_EQ(result.out, c.out + "\r\nInput past end of file while reading the reply\r\n");
    EXPECT_EQ(result.exit_status, 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
}  // namespace prg2zarvo
