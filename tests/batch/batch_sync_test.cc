// The order in which a batch run puts its files on disk, seen through the
// system calls it makes (under strace): every output's bytes are flushed
// before it is renamed over the old output, and a manifest is renamed into
// place only once every output it names is on disk. No output is flushed on
// its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

constexpr char kStrace[] = "/usr/bin/strace";
constexpr char kTemporaryMark[] = ".prg2zarvo-tmp-";

// One system call of the trace: where it started and where it returned in
// the trace's order, and its arguments (descriptors shown with their paths).
struct Call {
  std::string name;
  std::string args;
  std::size_t start = 0;
  std::size_t end = 0;
};

std::vector<Call> ParseTrace(const std::string& trace) {
  static const std::regex kWhole(R"(^\d+\s+(\w+)\((.*)\)\s+= (-?\d+).*$)");
  static const std::regex kUnfinished(R"(^(\d+)\s+(\w+)\((.*) <unfinished \.\.\.>$)");
  static const std::regex kResumed(R"(^(\d+)\s+<\.\.\. (\w+) resumed>.*$)");
  std::vector<Call> calls;
  std::map<std::string, Call> open_calls;  // by process id
  std::istringstream lines(trace);
  std::string line;
  for (std::size_t index = 0; std::getline(lines, line); ++index) {
    std::smatch m;
    if (std::regex_match(line, m, kUnfinished)) {
      open_calls[m[1]] = {m[2], m[3], index, 0};
    } else if (std::regex_match(line, m, kResumed)) {
      Call call = open_calls[m[1]];
      call.end = index;
      calls.push_back(call);
    } else if (std::regex_match(line, m, kWhole)) {
      calls.push_back({m[1], m[2], index, index});
    }
  }
  return calls;
}

// The quoted paths of a rename's arguments: from and to.
std::vector<std::string> RenamePaths(const std::string& args) {
  static const std::regex kQuoted("\"([^\"]*)\"");
  std::vector<std::string> paths;
  for (auto it = std::sregex_iterator(args.begin(), args.end(), kQuoted);
       it != std::sregex_iterator(); ++it) {
    paths.push_back((*it)[1]);
  }
  return paths;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(BatchSync, OutputsAreOnDiskBeforeTheyAreRenamedAndBeforeTheManifest) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "needs " << kStrace;
  ScratchDirectory scratch;
  for (int i = 0; i < 24; ++i) {
    WriteTree(scratch.Path("app/d" + std::to_string(i % 3) + "/F" + std::to_string(i) + ".prg"),
              "ZAP\r\nUSE\r\nx = " + std::to_string(i) + "\r\n");
  }
  // One output exists already, where the run puts it, so that one rename
  // replaces a file.
  test_support::RunRequest first;
  first.directory = scratch.path();
  first.args = {"-qq", "-o", "out/app/d0", "app/d0/F0.prg"};
  ASSERT_EQ(test_support::RunBinary(first).exit_status, 0);
  WriteTree(scratch.Path("app/d0/F0.prg"), "PACK\r\n");

  test_support::RunRequest request;
  request.directory = scratch.path();
  // LeakSanitizer cannot work under ptrace; the sanitizer build turns it off.
  request.args = {"-f",
                  "-qq",
                  "-y",
                  "-E",
                  "ASAN_OPTIONS=detect_leaks=0",
                  "-e",
                  "trace=close,rename,renameat,renameat2,syncfs,fsync,fdatasync,sync",
                  "-o",
                  "trace",
                  PRG2ZARVO_BINARY,
                  "-qq",
                  "-j",
                  "4",
                  "-o",
                  "out",
                  "app"};
  const RunResult run = test_support::RunBinary(request, kStrace);
  const std::string trace = Contents(scratch.Path("trace"));
  if (run.exit_status != 0 && trace.find("rename") == std::string::npos) {
    GTEST_SKIP() << "strace cannot trace here: " << run.err;
  }
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("out/app/d0/F0.pgm")),
            "*!!! " + test_support::PlainWarning("PACK") + "\r\n");

  const std::vector<Call> calls = ParseTrace(trace);
  std::vector<std::size_t> flushes;  // where each syncfs returned
  for (const Call& call : calls) {
    if (call.name == "syncfs" || call.name == "sync") flushes.push_back(call.end);
    // An output is never flushed on its own.
    if (call.name == "fsync" || call.name == "fdatasync") {
      EXPECT_EQ(call.args.find(".pgm"), std::string::npos) << call.args;
    }
  }
  // A flush that returned after `after` and before `before` began.
  auto flushed_between = [&](std::size_t after, std::size_t before) {
    for (std::size_t flush : flushes) {
      if (flush > after && flush < before) return true;
    }
    return false;
  };
  // Where the temporary file named `name` was closed (returned).
  auto closed_at = [&](const std::string& name) -> std::size_t {
    for (const Call& call : calls) {
      if (call.name == "close" && call.args.find("/" + name + ">") != std::string::npos) {
        return call.end;
      }
    }
    ADD_FAILURE() << "never closed: " << name;
    return 0;
  };

  // Outputs and their bases, which bear the same names.
  int outputs = 0;
  int manifests = 0;
  int ignore_files = 0;
  std::size_t last_output_renamed = 0;
  std::vector<std::size_t> manifest_renames;
  for (const Call& call : calls) {
    if (call.name.rfind("rename", 0) != 0) continue;
    const std::vector<std::string> paths = RenamePaths(call.args);
    ASSERT_EQ(paths.size(), 2u) << call.args;
    const std::string temporary = NameOf(paths[0]);
    ASSERT_NE(temporary.find(kTemporaryMark), std::string::npos) << call.args;
    SCOPED_TRACE(paths[1]);
    // The history of the work left is renamed last, unflushed: losing a
    // run's line of counts to a crash costs nothing that matters.
    if (NameOf(paths[1]) == "history") {
      EXPECT_FALSE(manifest_renames.empty()) << "the history renamed ahead of the manifests";
      continue;
    }
    const std::size_t closed = closed_at(temporary);
    EXPECT_TRUE(flushed_between(closed, call.start)) << "renamed before its bytes were flushed";
    if (NameOf(paths[1]) == ".gitignore") {
      // Written with the manifest, as a state folder's own file.
      ++ignore_files;
      continue;
    }
    if (NameOf(paths[1]) == "manifest") {
      ++manifests;
      manifest_renames.push_back(call.start);
    } else {
      ++outputs;
      EXPECT_TRUE(manifest_renames.empty()) << "an output or a base renamed after a manifest";
      last_output_renamed = call.end;
    }
  }
  EXPECT_EQ(outputs, 2 * 24);
  EXPECT_EQ(manifests, 3);
  // out/app/d0 has its .gitignore from the first run.
  EXPECT_EQ(ignore_files, 2);
  // Every manifest follows a flush that came after the last output's rename,
  // and a last flush puts the manifests themselves on disk.
  for (std::size_t renamed : manifest_renames) {
    EXPECT_TRUE(flushed_between(last_output_renamed, renamed));
  }
  ASSERT_FALSE(manifest_renames.empty());
  EXPECT_TRUE(flushed_between(manifest_renames.back(), calls.back().end + 1));
}

}  // namespace
}  // namespace prg2zarvo
