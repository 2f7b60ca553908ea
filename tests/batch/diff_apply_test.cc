// The diff of a whole tree, applied by the tools people apply diffs with, to
// a copy of the sources: every output comes back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/outside_tools.h"
#include "support/printable.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::FindProgram;
using test_support::ListTree;
using test_support::Printable;
using test_support::RunBinary;
using test_support::RunPrg2zarvo;
using test_support::RunRequest;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// Every kind of file and name the diff must carry.
void WriteSources(const std::string& root) {
  const std::string nul(1, '\0');
  const struct {
    std::string name;
    std::string bytes;
  } kFiles[] = {
      {"CRLF.prg", "DO WHILE .T.\r\n  ZAP\r\nENDDO\r\n* unchanged\r\nx\r\ny\r\nz\r\nw\r\nUSE\r\n"},
      {"LF.prg", "USE\n  goto 5\nx = 1\n"},
      {"LASTLF.prg", "x\n  goto 5"},
      {"NOEND.prg", "x = 1\r\ngoto 5"},
      {"ONELINE.prg", "  goto 5"},
      // Code page 437 soft returns (0x8D, line feed) and a carriage return
      // alone inside program lines.
      {"SOFT.prg", "x = \x8D\ny\r\nzap \x8D\nnext\r\n? 'a\rb'\r\n"},
      {"EMPTY.prg", ""},
      {"GONE.prg", "SET DELETED ON\r\n-1\r\n"},
      {"SAME.prg", "x = 1\r\n"},
      {"MARK.prg", "zap\r\n\x1Ajunk\r\nmore"},
      {"NUL.prg", "a" + nul + "b\r\n" + nul},
      {"dir with blank/TAB\tNAME.prg", "SET DELETED ON\r\nx\r\n"},
      // Copies that change nothing: no ---/+++ lines to take names from.
      {"dir with blank/SAME.prg", "x = 1\r\n"},
      {"dir with blank/EMPTY.prg", ""},
      {"dir with blank/M\xC3\x84IN.prg", "x = 2\r\n"},
      {"M\xC3\x84IN.prg", "USE\r\n"},
      {"caf\xE9.prg", "USE\r\n"},
      {"esc\033]0;title\a.prg", "zap\r\n"},
      {"line\nfeed.prg", "zap\r\n"},
      {"carriage\rreturn.prg", "zap\r\n"},
  };
  for (const auto& file : kFiles) WriteTree(root + "/app/" + file.name, file.bytes);
}

bool IsOutput(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".pgm") == 0;
}

// The tree below `root` without prg2zarvo's state (its manifests, its
// folders with their locks).
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const std::string& path : ListTree(root)) {
    if (path.find(".prg2zarvo") == std::string::npos) files.push_back(path);
  }
  return files;
}

TEST(DiffApply, PatchAndGitApplyGiveTheConvertedFiles) {
  const std::string patch = FindProgram("patch");
  const std::string git = FindProgram("git");
  PRG2ZARVO_NEED_TOOL(patch, "patch");
  PRG2ZARVO_NEED_TOOL(git, "git");

  ScratchDirectory scratch;
  WriteSources(scratch.Path("converted"));
  WriteSources(scratch.Path("by-patch"));
  WriteSources(scratch.Path("by-git"));
  const RunResult run = RunPrg2zarvo({"-q", "--diff", "app"}, scratch.Path("converted"));
  ASSERT_EQ(run.exit_status, 0) << run.err;

  RunRequest request;
  request.input = run.out;
  request.args = {"-p1", "--quiet"};
  request.directory = scratch.Path("by-patch");
  const RunResult patched = RunBinary(request, patch);
  EXPECT_EQ(patched.exit_status, 0) << patched.out << patched.err;
  request.args = {"apply", "-"};
  request.directory = scratch.Path("by-git");
  const RunResult applied = RunBinary(request, git);
  EXPECT_EQ(applied.exit_status, 0) << applied.err;

  // The sources stay, each output comes beside its source, and nothing else
  // is left (no rejected hunks, no backups).
  const std::vector<std::string> files = FilesBelow(scratch.Path("converted"));
  EXPECT_EQ(std::count_if(files.begin(), files.end(), IsOutput), 20);
  for (const std::string tree : {"by-patch", "by-git"}) {
    SCOPED_TRACE(tree);
    EXPECT_EQ(FilesBelow(scratch.Path(tree)), files);
    for (const std::string& path : files) {
      SCOPED_TRACE(Printable(path));
      EXPECT_EQ(Printable(Contents(scratch.Path(tree + "/" + path))),
                Printable(Contents(scratch.Path("converted/" + path))));
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
