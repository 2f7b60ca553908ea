// The state a run keeps beside the outputs: an output edited while it is
// converted is not overwritten, a stopped run records what it put in place,
// two runs take turns, state files that are not files are refused, a full
// disk costs only the outputs that need room, and the temporary files a
// killed run left are removed by the next, those of live runs kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/temporary_file.h"
#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::PathExists;
using test_support::RunBinary;
using test_support::RunPrg2zarvo;
using test_support::RunRequest;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

constexpr char kZap[] = "ZAP\r\n";
// The output file of the program "ZAP", as the plain conversion writes it.
std::string ZapOutput() { return "*!!! " + test_support::PlainWarning("ZAP") + "\r\n"; }

// A source that is a FIFO: a run that converts it waits for it to be fed,
// so that a test knows where the run stands.
class FifoSource {
 public:
  explicit FifoSource(const std::string& path) : path_(path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
  }
  ~FifoSource() { End(); }

  // Opens the FIFO (waiting for the run to open it) and writes `bytes`;
  // once more than the FIFO holds was written, the run has read from it.
  void Feed(const std::string& bytes) {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY);
    ASSERT_GE(fd_, 0);
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Ends the source.
  void End() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Waits until PATH exists; false after some seconds.
bool AppearsSoon(const std::string& path) {
  for (int i = 0; i < 10000; ++i) {
    if (PathExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The names in DIRECTORY that temporary files have, sorted.
std::vector<std::string> TemporaryNames(const std::string& directory) {
  File opened;
  std::vector<DirectoryEntry> entries;
  if (!OpenFile(directory, FileAccess::kDirectory, &opened)) ListDirectory(opened, &entries);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) {
    if (IsTemporaryFileName(entry.name)) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Waits until DIRECTORY holds `count` temporary files; false after some
// seconds.
bool TemporaryFilesAppearSoon(const std::string& directory, std::size_t count) {
  for (int i = 0; i < 10000; ++i) {
    if (TemporaryNames(directory).size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// An output changed by hand after its job looked at it and before the new
// output is put in place is kept, unless --force says otherwise.
TEST(BatchState, AnOutputEditedDuringTheRunIsNotOverwritten) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    ScratchDirectory scratch;
    WriteTree(scratch.Path("X.prg"), "PACK\r\n");
    ASSERT_EQ(RunPrg2zarvo({"-q", "X.prg"}, scratch.path()).exit_status, 0);
    ASSERT_EQ(::unlink(scratch.Path("X.prg").c_str()), 0);
    FifoSource source(scratch.Path("X.prg"));
    RunResult run;
    std::thread running([&] {
      run = RunPrg2zarvo(force ? std::vector<std::string>{"-q", "--force", "X.prg"}
                               : std::vector<std::string>{"-q", "X.prg"},
                         scratch.path());
    });
    // More than a FIFO holds: the run has looked at the output and is
    // reading its source.
    source.Feed(std::string(1 << 20, ' ') + "\r\n");
    WriteTree(scratch.Path("X.pgm"), "* finished by hand\r\n");
    source.Feed(kZap);
    source.End();
    running.join();
    if (force) {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(Contents(scratch.Path("X.pgm")), std::string(1 << 20, ' ') + "\r\n" + ZapOutput());
    } else {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_NE(run.err.find("prg2zarvo: X.pgm: not overwritten: it was changed while prg2zarvo "
                             "converted its source (--force overwrites it)\n"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(Contents(scratch.Path("X.pgm")), "* finished by hand\r\n");
    }
  }
}

// A run stopped by a signal records the outputs it put in place before it,
// so that the next run may replace them without --force.
TEST(BatchState, AStoppedRunRecordsWhatItWrote) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ScratchDirectory scratch;
    WriteTree(scratch.Path("A.prg"), kZap);
    WriteTree(scratch.Path("B.prg"), kZap);
    FifoSource last(scratch.Path("Z.prg"));
    const pid_t pid = test_support::StartProcess({test_support::BinaryPath(), "-q", "-j", "1",
                                                  scratch.Path("A.prg"), scratch.Path("B.prg"),
                                                  scratch.Path("Z.prg")});
    ASSERT_GT(pid, 0);
    last.Feed("x = 1\r\n");
    ASSERT_TRUE(AppearsSoon(scratch.Path("B.pgm")));
    ::kill(pid, signal_number);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_FALSE(PathExists(scratch.Path("Z.pgm")));

    last.End();
    ASSERT_EQ(::unlink(scratch.Path("Z.prg").c_str()), 0);
    WriteTree(scratch.Path("A.prg"), "PACK\r\n");
    WriteTree(scratch.Path("B.prg"), "PACK\r\n");
    const RunResult next = RunPrg2zarvo({"-q", "A.prg", "B.prg"}, scratch.path());
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_EQ(Contents(scratch.Path("B.pgm")),
              "*!!! " + test_support::PlainWarning("PACK") + "\r\n");
  }
}

// Two runs into the same output directory take turns: the second waits,
// saying so, or with --no-wait refuses and writes nothing.
TEST(BatchState, RunsIntoOneDirectoryTakeTurns) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("A.prg"), kZap);
  FifoSource slow(scratch.Path("SLOW.prg"));
  RunResult first;
  std::thread running([&] { first = RunPrg2zarvo({"-q", "A.prg", "SLOW.prg"}, scratch.path()); });
  slow.Feed("x = 1\r\n");
  ASSERT_TRUE(AppearsSoon(scratch.Path("A.pgm")));

  // The lock names its holder, and no one else may take it.
  const std::string holder = Contents(scratch.Path(".prg2zarvo/lock"));
  ASSERT_FALSE(holder.empty());
  EXPECT_EQ(holder.find_first_not_of("0123456789"), holder.size() - 1) << holder;
  struct stat lock;
  ASSERT_EQ(::stat(scratch.Path(".prg2zarvo/lock").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 0777, 0600u);

  WriteTree(scratch.Path("B.prg"), kZap);
  const RunResult refused = RunPrg2zarvo({"-q", "--no-wait", "B.prg"}, scratch.path());
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err,
            "prg2zarvo: .: another prg2zarvo run is converting into it (--no-wait: not waiting)\n");
  EXPECT_FALSE(PathExists(scratch.Path("B.pgm")));

  RunResult second;
  std::thread waiting([&] { second = RunPrg2zarvo({"-q", "B.prg"}, scratch.path()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(PathExists(scratch.Path("B.pgm")));
  slow.End();
  running.join();
  waiting.join();
  EXPECT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(second.exit_status, 0) << second.err;
  EXPECT_EQ(second.err.rfind("prg2zarvo: .: waiting for another prg2zarvo run (pid " +
                                 holder.substr(0, holder.size() - 1) + ") to finish with it\n",
                             0),
            0u)
      << second.err;
  // A lock no run holds names no holder.
  EXPECT_EQ(Contents(scratch.Path(".prg2zarvo/lock")), "");
  // Both runs' records are kept: every output may be replaced.
  for (const char* name : {"A.prg", "B.prg", "SLOW.prg"}) ::unlink(scratch.Path(name).c_str());
  WriteTree(scratch.Path("A.prg"), "PACK\r\n");
  WriteTree(scratch.Path("B.prg"), "PACK\r\n");
  WriteTree(scratch.Path("SLOW.prg"), "PACK\r\n");
  EXPECT_EQ(RunPrg2zarvo({"-q", "."}, scratch.path()).exit_status, 0);
}

// The temporary files of a run killed by SIGKILL, beside the outputs, in
// the state folder and among the bases, are removed by the next run into that directory, which
// says how many it removed.
TEST(BatchState, ARunRemovesTheTemporaryFilesAKilledRunLeft) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/A.prg"), kZap);
  FifoSource slow(scratch.Path("app/Z.prg"));
  const pid_t pid =
      test_support::StartProcess({test_support::BinaryPath(), "-q", "-j", "1",
                                  scratch.Path("app/A.prg"), scratch.Path("app/Z.prg")});
  ASSERT_GT(pid, 0);
  slow.Feed(std::string(1 << 20, ' ') + "\r\n");
  ASSERT_TRUE(TemporaryFilesAppearSoon(scratch.Path("app"), 1));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  slow.End();
  const std::vector<std::string> folders = {"app", "app/.prg2zarvo", "app/.prg2zarvo/bases"};
  std::size_t left = 0;
  for (const std::string& folder : folders) left += TemporaryNames(scratch.Path(folder)).size();
  ASSERT_GE(left, 1u);
  WriteTree(scratch.Path("app/.prg2zarvo/.prg2zarvo-tmp-Left01"), "a manifest, half written");
  WriteTree(scratch.Path("app/.prg2zarvo/bases/.prg2zarvo-tmp-Left02"), "a base, half written");

  ASSERT_EQ(::unlink(scratch.Path("app/Z.prg").c_str()), 0);
  WriteTree(scratch.Path("app/Z.prg"), kZap);
  const RunResult next = RunPrg2zarvo({"app"}, scratch.path());
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_EQ(next.err.rfind("prg2zarvo: app: removed " + std::to_string(left + 2) +
                               " temporary files left by a run that was stopped\n",
                           0),
            0u)
      << next.err;
  for (const std::string& folder : folders) {
    EXPECT_EQ(TemporaryNames(scratch.Path(folder)), std::vector<std::string>{}) << folder;
  }
  EXPECT_EQ(Contents(scratch.Path("app/Z.pgm")), ZapOutput());
}

// So are a report's, beside the report, by the next run that writes a report
// there; one a live process holds stays.
TEST(BatchState, AReportsAbandonedTemporaryFilesAreRemoved) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/A.prg"), kZap);
  WriteTree(scratch.Path("reports/.prg2zarvo-tmp-Left03"), "{\"half\": ");
  TemporaryFile held;
  ASSERT_FALSE(held.Create(SplitAtName(scratch.Path("reports/held.json"))));
  std::vector<std::string> held_names = TemporaryNames(scratch.Path("reports"));
  held_names.erase(std::remove(held_names.begin(), held_names.end(), ".prg2zarvo-tmp-Left03"),
                   held_names.end());
  ASSERT_EQ(held_names.size(), 1u);
  const std::string held_name = held_names[0];
  ASSERT_FALSE(held_name.empty());
  const RunResult run = RunPrg2zarvo({"-qq", "--report", "reports/r.json", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(TemporaryNames(scratch.Path("reports")), std::vector<std::string>{held_name});
  EXPECT_TRUE(PathExists(scratch.Path("reports/r.json")));
}

// A temporary file that a live run holds (here the interactive run, which
// takes no state lock) is left alone, and so is every name that is not a
// temporary file's; a dry run removes nothing, and -q removes without a
// word.
TEST(BatchState, ARunLeavesTheTemporaryFilesOfLiveRuns) {
  ScratchDirectory scratch;
  FifoSource slow(scratch.Path("X.prg"));
  RunResult interactive;
  std::thread running([&] { interactive = RunPrg2zarvo({}, scratch.path(), "X\n"); });
  slow.Feed(std::string(1 << 20, ' ') + "\r\n");
  ASSERT_TRUE(TemporaryFilesAppearSoon(scratch.path(), 1));
  const std::vector<std::string> live = TemporaryNames(scratch.path());
  ASSERT_EQ(live.size(), 1u);
  WriteTree(scratch.Path("outside.txt"), "not to be written");
  ASSERT_EQ(::symlink("outside.txt", scratch.Path(".prg2zarvo-tmp-Link01").c_str()), 0);
  WriteTree(scratch.Path(".prg2zarvo-tmp-short"), "not a temporary file's name");
  WriteTree(scratch.Path("B.prg"), kZap);

  const struct {
    std::vector<std::string> args;
    bool removes;
    const char* note;
  } kRuns[] = {
      {{"--dry-run", "B.prg"}, false, ""},
      {{"B.prg"}, true, "prg2zarvo: .: removed 1 temporary file left by a run that was stopped\n"},
      {{"-q", "B.prg"}, true, ""},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.args.front());
    WriteTree(scratch.Path(".prg2zarvo-tmp-Left01"), "half an out");
    const RunResult batch = RunPrg2zarvo(run.args, scratch.path());
    EXPECT_EQ(batch.exit_status, 0) << batch.err;
    EXPECT_EQ(batch.err.rfind(run.note, 0), 0u) << batch.err;
    EXPECT_EQ(batch.err.find("temporary file") != std::string::npos, *run.note != '\0')
        << batch.err;
    std::vector<std::string> expected = live;
    expected.push_back(".prg2zarvo-tmp-Link01");
    if (!run.removes) expected.push_back(".prg2zarvo-tmp-Left01");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TemporaryNames(scratch.path()), expected);
    EXPECT_TRUE(PathExists(scratch.Path(".prg2zarvo-tmp-short")));
  }
  EXPECT_EQ(Contents(scratch.Path("outside.txt")), "not to be written");

  slow.Feed(kZap);
  slow.End();
  running.join();
  EXPECT_EQ(interactive.exit_status, 0) << interactive.err;
  EXPECT_EQ(Contents(scratch.Path("X.pgm")), std::string(1 << 20, ' ') + "\r\n" + ZapOutput());
}

// State that cannot be read (not a regular file, too large, of another
// version, no manifest at all) is refused by name, without being opened for
// ever or read without end, and stops the run for its directory before
// anything is written there; other directories go on.
TEST(BatchState, StateThatCannotBeReadStopsItsDirectory) {
  const std::string header = "# prg2zarvo manifest 1: content hashes of the outputs written here\n";
  const struct {
    const char* what;
    const char* name;  // below app
    std::function<int(const std::string&)> make;
    const char* error;
  } kManifests[] = {
      {"FIFO", ".prg2zarvo-manifest",
       [](const std::string& path) { return ::mkfifo(path.c_str(), 0666); }, "Not a regular file"},
      {"link to a device", ".prg2zarvo-manifest",
       [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()); },
       "Is a symbolic link, which is not followed here"},
      {"over the size limit", ".prg2zarvo/manifest",
       [&](const std::string& path) {
         WriteTree(path, header);
         return ::truncate(path.c_str(), (64 << 20) + 1);
       },
       "File too large"},
      {"of an unknown version", ".prg2zarvo/manifest",
       [](const std::string& path) {
         WriteTree(path, "# prg2zarvo manifest 2: newer\nxxh64:0000000000000000  A.pgm\n");
         return 0;
       },
       "its header names manifest version 2, which this prg2zarvo cannot read"},
      {"no manifest", ".prg2zarvo/manifest",
       [](const std::string& path) {
         WriteTree(path, "xxh64:0000000000000000  A.pgm\n");
         return 0;
       },
       "not a prg2zarvo manifest (its first line is not a manifest's header)"},
  };
  for (const auto& c : kManifests) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch;
    WriteTree(scratch.Path("app/A.prg"), kZap);
    WriteTree(scratch.Path("app/A.pgm"), "* by hand\r\n");
    WriteTree(scratch.Path("other/B.prg"), kZap);
    WriteTree(scratch.Path("app/.prg2zarvo/bases/A.pgm"), "* by hand\r\n");
    ASSERT_EQ(c.make(scratch.Path(std::string("app/") + c.name)), 0);
    const std::vector<std::string> before = test_support::ListTree(scratch.Path("app"));
    RunRequest request;
    request.args = {"-qq", "app", "other"};
    request.directory = scratch.path();
    // A run that hangs on the manifest is stopped.
    request.setup = [] { return ::alarm(30) == 0 || true; };
    const RunResult run = RunBinary(request);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "prg2zarvo: app/" + std::string(c.name) + ": " + c.error +
                           "; nothing is converted into app until it is mended or removed\n"
                           "prg2zarvo: app/A.pgm: not written: the state of its directory "
                           "cannot be read\n");
    EXPECT_EQ(Contents(scratch.Path("app/A.pgm")), "* by hand\r\n");
    // Only the lock is made, to read the state under it.
    std::vector<std::string> after = test_support::ListTree(scratch.Path("app"));
    after.erase(std::remove(after.begin(), after.end(), ".prg2zarvo/lock"), after.end());
    EXPECT_EQ(after, before);
    if (std::string(c.what) == "of an unknown version") {
      EXPECT_EQ(Contents(scratch.Path("app/.prg2zarvo/manifest")),
                "# prg2zarvo manifest 2: newer\nxxh64:0000000000000000  A.pgm\n");
    }
    EXPECT_EQ(Contents(scratch.Path("other/B.pgm")), ZapOutput());
  }
}

// Operands that reach one output directory in two ways are one directory:
// locked once (the run does not wait for itself), each file converted once,
// and both records kept.
TEST(BatchState, ADirectoryNamedTwoWaysIsOneDirectory) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/A.prg"), kZap);
  WriteTree(scratch.Path("app/B.prg"), "PACK\r\n");
  ASSERT_EQ(::symlink("app", scratch.Path("lnk").c_str()), 0);
  const std::vector<std::vector<std::string>> kOperands = {
      {"app", scratch.Path("app")},
      {"app", "lnk"},
      {"app/A.prg", "lnk/B.prg"},
  };
  for (const std::vector<std::string>& operands : kOperands) {
    SCOPED_TRACE(operands[0] + " " + operands[1]);
    ::unlink(scratch.Path("app/A.pgm").c_str());
    ::unlink(scratch.Path("app/B.pgm").c_str());
    RunRequest request;
    request.args = {"-q", "--no-wait", operands[0], operands[1]};
    request.directory = scratch.path();
    // A run that waits for itself is stopped.
    request.setup = [] { return ::alarm(30) == 0 || true; };
    RunResult run = RunBinary(request);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("2 files: 2 converted, 0 unchanged, 0 skipped, 0 failed"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Contents(scratch.Path("app/A.pgm")), ZapOutput());
    // Both outputs were recorded: the next run finds them up to date.
    request.args = {"-q", "app"};
    run = RunBinary(request);
    EXPECT_NE(run.err.find("2 files: 0 converted, 2 unchanged"), std::string::npos) << run.err;
  }
}

// On a full disk, outputs that are up to date need no room and are not
// failures; an output that changes fails and keeps its previous bytes.
TEST(BatchState, AFullDiskCostsOnlyTheOutputsThatChange) {
  ScratchDirectory scratch;
  test_support::SmallDisk disk(scratch.Path("disk"), 1 << 20);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  for (const char* name : {"A", "B", "C"})
    WriteTree(scratch.Path("disk/" + std::string(name) + ".prg"), kZap);
  ASSERT_EQ(RunPrg2zarvo({"-q", "disk"}, scratch.path()).exit_status, 0);
  WriteTree(scratch.Path("disk/B.prg"), std::string(8192, ' ') + "PACK\r\n");
  disk.Fill();
  const RunResult run = RunPrg2zarvo({"disk"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("prg2zarvo: disk/B.pgm: No space left on device\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("0 converted, 2 unchanged, 0 skipped, 1 failed"), std::string::npos)
      << run.err;
  EXPECT_EQ(Contents(scratch.Path("disk/B.pgm")), ZapOutput());
}

}  // namespace
}  // namespace prg2zarvo
