// The batch front end over trees it does not control: it never reads or
// writes through a link it was not asked to follow, never writes outside
// the output directory, never hands out more rights than a source has, and
// reaches files however deep or long-named they are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::PathExists;
using test_support::RunBinary;
using test_support::RunPrg2zarvo;
using test_support::RunRequest;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WithoutOutputPlaces;
using test_support::WriteTree;

constexpr char kZap[] = "ZAP\r\n";
// The output file of the program "ZAP", as the plain conversion writes it.
std::string ZapOutput() { return "*!!! " + test_support::PlainWarning("ZAP") + "\r\n"; }
// Its diagnostic, behind the file's name.
std::string ZapWarning() {
  return ":1:1: warning: " + test_support::PlainWarning("ZAP") + " [zap-removed]\n";
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Runs the binary `binary` in `directory`, as the spare user when
// `unprivileged`, with the file creation mask 022.
RunResult RunAs(bool unprivileged, const std::string& binary, const std::string& directory,
                std::vector<std::string> args) {
  RunRequest request;
  request.args = std::move(args);
  request.directory = directory;
  request.setup = [unprivileged] {
    ::umask(022);
    return !unprivileged || test_support::BecomeUser();
  };
  return RunBinary(request, binary);
}

// A tree another user controls, converted by root or by its owner: a link
// to a secret is not followed unless asked, and no output gets more than
// its source's read and write bits, whatever bits an earlier output had.
TEST(BatchFiles, LinksAreNotFollowedAndOutputsGetNoMoreThanTheSourcesBits) {
  for (const bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "as an ordinary user" : "as root");
    ScratchDirectory scratch;
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    const std::string binary = test_support::CopyBinaryTo(scratch.path());
    WriteTree(scratch.Path("secret"), "SECRET\r\n");
    ASSERT_EQ(::chmod(scratch.Path("secret").c_str(), 0600), 0);
    const struct {
      const char* name;
      mode_t source;
      mode_t output;
    } kFiles[] = {{"private", 0600, 0600},
                  {"script", 0755, 0644},
                  {"setid", 06775, 0644},
                  {"shared", 0664, 0644}};
    const std::string app = scratch.Path("app");
    for (const auto& file : kFiles) {
      WriteTree(app + "/" + file.name + ".prg", kZap);
      ASSERT_EQ(::chmod((app + "/" + file.name + ".prg").c_str(), file.source), 0);
    }
    ASSERT_EQ(::symlink("../secret", (app + "/leak.prg").c_str()), 0);
    if (unprivileged) {
      for (const char* path : {"app", "app/private.prg", "app/script.prg", "app/setid.prg",
                               "app/shared.prg", "app/leak.prg"}) {
        ASSERT_EQ(::lchown(scratch.Path(path).c_str(), test_support::kSpareUser,
                           test_support::kSpareUser),
                  0);
      }
      ASSERT_EQ(::chmod((app + "/setid.prg").c_str(), 06775), 0);
    }
    RunResult run = RunAs(unprivileged, binary, scratch.path(), {"-qq", "app"});
    ASSERT_FALSE(run.setup_failed);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "prg2zarvo: app/leak.prg: not converted: it is a symbolic link (--follow-symlinks "
              "converts what it points to)\n");
    EXPECT_FALSE(PathExists(app + "/leak.pgm"));

    // The owner of an output (the tree's owner) gives it every bit; the
    // next run replaces it with one that has none of them.
    ASSERT_EQ(::chmod((app + "/shared.pgm").c_str(), 06777), 0);
    WriteTree(app + "/shared.prg", "PACK\r\n");
    run = RunAs(unprivileged, binary, scratch.path(), {"-qq", "app"});
    EXPECT_EQ(run.exit_status, 1);
    for (const auto& file : kFiles) {
      SCOPED_TRACE(file.name);
      EXPECT_EQ(ModeOf(app + "/" + file.name + ".pgm") & 07777, file.output);
    }

    // Asked to, the run follows the link: root reads what it points to
    // (and the output is as private as the secret), its owner may not.
    run = RunAs(unprivileged, binary, scratch.path(), {"-qq", "--follow-symlinks", "app"});
    if (unprivileged) {
      EXPECT_EQ(run.err, "prg2zarvo: app/leak.prg: Permission denied\n");
      EXPECT_FALSE(PathExists(app + "/leak.pgm"));
    } else {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(Contents(app + "/leak.pgm"), "SECRET\r\n");
      EXPECT_EQ(ModeOf(app + "/leak.pgm") & 07777, 0600u);
    }
  }
}

// A link to a directory inside -o DIR does not lead the outputs out of it.
TEST(BatchFiles, OutputsStayInsideTheOutputDirectory) {
  for (const bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "as an ordinary user" : "as root");
    ScratchDirectory scratch;
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
    const std::string binary = test_support::CopyBinaryTo(scratch.path());
    WriteTree(scratch.Path("app/sub/X.prg"), kZap);
    ASSERT_EQ(::mkdir(scratch.Path("elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(scratch.Path("out").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(scratch.Path("out/app").c_str(), 0777), 0);
    ASSERT_EQ(::symlink("../../elsewhere", scratch.Path("out/app/sub").c_str()), 0);
    const RunResult run = RunAs(unprivileged, binary, scratch.path(), {"-qq", "-o", "out", "app"});
    EXPECT_EQ(run.exit_status, 1);
    const std::string refused = ": Is a symbolic link, which is not followed here\n";
    EXPECT_EQ(run.err, "prg2zarvo: out/app/sub/.prg2zarvo/lock" + refused +
                           "prg2zarvo: out/app/sub/X.pgm: not written: the state of its "
                           "directory cannot be read\n");
    EXPECT_EQ(test_support::ListTree(scratch.Path("elsewhere")), std::vector<std::string>{});
  }
}

// Walks down from `root` one directory at a time, making each: the way to
// reach paths longer than the system takes whole.
int OpenDeep(const std::string& root, const std::vector<std::string>& names) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (const std::string& name : names) {
    ::mkdirat(fd, name.c_str(), 0777);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  return fd;
}

std::string ReadAt(int directory, const char* name) {
  const int fd = ::openat(directory, name, O_RDONLY);
  if (fd < 0) return "<missing>";
  std::string bytes(1 << 12, '\0');
  const ssize_t n = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// A tree deeper than the longest path the system takes whole is searched,
// converted and shown with whole paths; so are names as long as a name can
// be, though the temporary file beside an output needs a name too.
TEST(BatchFiles, DepthAndNameLengthDoNotMatter) {
  ScratchDirectory scratch;
  const std::vector<std::string> levels(24, std::string(200, 'd'));
  std::string below = "tree";
  for (const std::string& level : levels) below += "/" + level;
  ASSERT_GT(below.size(), 4096u);
  std::vector<std::string> deep = {"tree"};
  deep.insert(deep.end(), levels.begin(), levels.end());
  const int bottom = OpenDeep(scratch.path(), deep);
  ASSERT_GE(bottom, 0);
  const int source = ::openat(bottom, "DEEP.prg", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(source, kZap, 5), 5);
  ::close(source);
  const std::string long_name = std::string(251, 'n');
  WriteTree(scratch.Path("tree/" + long_name + ".prg"), kZap);

  RunResult run = RunPrg2zarvo({"-q", "tree"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  const std::string warnings =
      below + "/DEEP.prg" + ZapWarning() + "tree/" + long_name + ".prg" + ZapWarning();
  EXPECT_EQ(WithoutOutputPlaces(run.err).substr(0, warnings.size()), warnings);
  EXPECT_EQ(ReadAt(bottom, "DEEP.pgm"), ZapOutput());
  EXPECT_EQ(Contents(scratch.Path("tree/" + long_name + ".pgm")), ZapOutput());

  // Mirrored below -o DIR, the outputs lie as deep.
  run = RunPrg2zarvo({"-qq", "-o", "out", "tree"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  std::vector<std::string> mirrored = {"out"};
  mirrored.insert(mirrored.end(), deep.begin(), deep.end());
  const int out = OpenDeep(scratch.path(), mirrored);
  EXPECT_EQ(ReadAt(out, "DEEP.pgm"), ZapOutput());
  ::close(out);
  ::close(bottom);
}

// A source written while it is converted gives an output that holds parts
// of two versions: the previous output is kept and the file fails.
TEST(BatchFiles, ASourceChangedWhileConvertedKeepsThePreviousOutput) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("BIG.prg"), kZap);
  ASSERT_EQ(RunPrg2zarvo({"-q", "BIG.prg"}, scratch.path()).exit_status, 0);
  std::string line;
  for (int i = 0; i < 64; ++i) line += "x = 1 ";
  line += "\r\n";
  std::string text;
  while (text.size() < (64u << 20)) text += line;
  WriteTree(scratch.Path("BIG.prg"), text);

  const pid_t pid = test_support::StartProcess(
      {test_support::BinaryPath(), "-q", "-j", "1", "--dos-line-ends", scratch.Path("BIG.prg")});
  ASSERT_GT(pid, 0);
  // Once the new output is being written, the source is touched.
  bool touched = false;
  for (int i = 0; i < 20000 && !touched; ++i) {
    for (const std::string& name : test_support::ListTree(scratch.path())) {
      if (name.find(".prg2zarvo-tmp-") == std::string::npos) continue;
      touched = ::utimes(scratch.Path("BIG.prg").c_str(), nullptr) == 0;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!touched) GTEST_SKIP() << "the run ended before the source could be changed";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(Contents(scratch.Path("BIG.pgm")), ZapOutput());
}

// Only regular files and pipes are sources: a device named as one is
// refused at once rather than read for ever; standard input is copied to
// a temporary file, and a copy that finds no room says so.
TEST(BatchFiles, DevicesAreNoSourcesAndStandardInputIsBoundedByTheDisk) {
  ScratchDirectory scratch;
  ASSERT_EQ(::symlink("/dev/zero", scratch.Path("zero.prg").c_str()), 0);
  RunRequest request;
  request.args = {"-qq", "zero.prg"};
  request.directory = scratch.path();
  // A run that reads the device for ever is stopped.
  request.setup = [] { return ::alarm(30) == 0 || true; };
  RunResult run = RunBinary(request);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "prg2zarvo: zero.prg: not a regular file or a pipe\n");

  test_support::SmallDisk disk(scratch.Path("tmp"), 1 << 20);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::string tmp = scratch.Path("tmp");
  request.args = {"-qq", "-"};
  request.setup = [tmp] {
    const int zero = ::open("/dev/zero", O_RDONLY);
    ::alarm(30);
    return ::dup2(zero, 0) == 0 && ::setenv("TMPDIR", tmp.c_str(), 1) == 0;
  };
  run = RunBinary(request);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "prg2zarvo: <stdin>: cannot keep a copy of it in " + tmp +
                         ": No space left on device\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace prg2zarvo
