/*
 * Checks how the operands of a run become a list of source files: which names count as programs,
 * what a search of a directory finds, where each output goes and which files get an error instead.
 * The searches run on real trees in a scratch directory, and their results are flattened to one
 * line of text per file, so that the order is compared too. The rules for names and for mirrored
 * directories need no files and are checked by tables.
 */
#include "batch/config/discovery.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ScratchDirectory;
using test_support::WriteTree;

// The ending is recognized in either case and each letter of the output's ending keeps the case of
// the one it replaces: "x.pRG" gives "x.pGM". Only the end of the name counts, so "MAIN.prg.bak"
// is no program, while ".prg" alone is one.
TEST(Discovery, NamesOutputs) {
  const struct {
    std::string name;
    bool program;
    std::string output;
  } kNames[] = {
      {"MAIN.prg", true, "MAIN.pgm"},
      {"MAIN.PRG", true, "MAIN.PGM"},
      {"Main.Prg", true, "Main.Pgm"},
      {"x.pRG", true, "x.pGM"},
      {".prg", true, ".pgm"},
      {"MAIN.pgm", false, ""},
      {"prg", false, ""},
      {"MAIN.prg.bak", false, ""},
  };
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsProgramFileName(c.name), c.program);
    if (c.program) {
      EXPECT_EQ(OutputFileName(c.name), c.output);
    }
  }
}

#ifndef _WIN32  // symbolic links and a FIFO, made at will
// Gives one line per file, with its output or the reason it has none. Paths are cut after `root`
// and its slash to keep the scratch location out of the expected text, so every path, and every
// output printed, must lie below `root`.
std::vector<std::string> Describe(const Discovery& discovery, const std::string& root) {
  std::vector<std::string> lines;
  for (const SourceFile& file : discovery.files) {
    std::string path = file.path.substr(root.size() + 1);
    if (!file.error.empty() || !file.skipped.empty()) {
      lines.push_back(path + ": " + file.error + file.skipped);
    } else {
      lines.push_back(path + " -> " + file.output_path.substr(root.size() + 1));
    }
  }
  return lines;
}

TEST(Discovery, SearchesTreesWithoutFollowingDirectoryLinks) {
  ScratchDirectory scratch;
  const std::string root = scratch.Path("app");
  WriteTree(root + "/MAIN.prg", "");
  WriteTree(root + "/sub/LOWER.prg", "");
  WriteTree(root + "/sub/UPPER.PRG", "");
  WriteTree(root + "/sub/notes.txt", "");
  // A directory named like a program gets an error of its own and is searched all the same.
  WriteTree(root + "/old.prg/INNER.prg", "");
  // This link leads back to its own parent tree, so a search that followed it would meet the same
  // files again. It appears in neither expected list.
  ASSERT_EQ(symlink("..", (root + "/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink("MAIN.prg", (root + "/LINK.prg").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.prg", (root + "/dangling.prg").c_str()), 0);
  // Opening a FIFO for reading normally waits for a writer, so it has to be told apart by its type
  // and not by trying to read it.
  ASSERT_EQ(mkfifo((root + "/pipe.prg").c_str(), 0666), 0);

  Options options;
  const RunSettings run;
  // MAIN.prg is reached twice, by the search and by another spelling of its path, and must be
  // listed once.
  options.paths = {root, root + "/./MAIN.prg"};
  const std::string kNotFollowed =
      ": not converted: it is a symbolic link (--follow-symlinks converts what it points to)";
  EXPECT_EQ(Describe(DiscoverSources(options, run), root),
            (std::vector<std::string>{
                "LINK.prg" + kNotFollowed,
                "MAIN.prg -> MAIN.pgm",
                "dangling.prg" + kNotFollowed,
                "old.prg: Is a directory",
                "old.prg/INNER.prg -> old.prg/INNER.pgm",
                "pipe.prg: not a regular file",
                "sub/LOWER.prg -> sub/LOWER.pgm",
                "sub/UPPER.PRG -> sub/UPPER.PGM",
            }));
  // Asked to, it converts what links to files point to, never a directory.
  options.follow_symlinks = true;
  // The output is named after the link, LINK.pgm, and not after its target. The dangling link now
  // fails because its target is looked up.
  EXPECT_EQ(Describe(DiscoverSources(options, run), root),
            (std::vector<std::string>{
                "LINK.prg -> LINK.pgm",
                "MAIN.prg -> MAIN.pgm",
                "dangling.prg: No such file or directory",
                "old.prg: Is a directory",
                "old.prg/INNER.prg -> old.prg/INNER.pgm",
                "pipe.prg: not a regular file",
                "sub/LOWER.prg -> sub/LOWER.pgm",
                "sub/UPPER.PRG -> sub/UPPER.PGM",
            }));
}
#endif

// A directory operand keeps its last name below the output directory: "/home/me/app" puts
// sub/X.prg in out/app/sub. Operands such as ".", "..", "a/.." and "/" have no name to keep, so
// their contents go directly into out, as does a file operand.
TEST(Discovery, MapsOutputsUnderTheOutputDirectoryAsCpDoes) {
  const struct {
    std::string root;  // the directory operand; empty for a file operand
    std::string path;
    std::string directory;
  } kCases[] = {
      {"app", "app/X.prg", "out/app"},
      {"app", "app/sub/deep/X.prg", "out/app/sub/deep"},
      {"/home/me/app", "/home/me/app/sub/X.prg", "out/app/sub"},
      {"../up/app", "../up/app/X.prg", "out/app"},
      {".", "X.prg", "out"},
      {".", "sub/X.prg", "out/sub"},
      {"..", "../sub/X.prg", "out/sub"},
      {"a/..", "a/../X.prg", "out"},
      {"/", "/X.prg", "out"},
      {"/", "/srv/X.prg", "out/srv"},
      {"", "/home/me/app/sub/X.prg", "out"},
      {"", "../X.prg", "out"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.root + " " + c.path);
    EXPECT_EQ((RootedPath{"out", MirroredBelow(c.root, c.path)}.Whole()), c.directory);
  }
}

TEST(Discovery, RefusesOutputClashesAndNamesEmptyDirectories) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("a/X.prg"), "");
  WriteTree(scratch.Path("b/X.prg"), "");
  WriteTree(scratch.Path("c/X.prg"), "");
  // The list holds one operand per line; the carriage return before a line feed is not part of the
  // name, and the blank line names nothing.
  WriteTree(scratch.Path("list"), "a/X.prg\r\n\nb\nmissing.prg\nnotes.txt\nempty\n");
  WriteTree(scratch.Path("notes.txt"), "");
  WriteTree(scratch.Path("empty/notes.txt"), "");
  WriteTree(scratch.Path("x/keep"), "");
  const std::string here = std::filesystem::current_path().string();
  // The operands and the list are relative, so the search runs from the scratch directory. The
  // working directory belongs to the whole process and is put back before anything is compared.
  ASSERT_EQ(chdir(scratch.path().c_str()), 0);
  Options options;
  RunSettings run;
  run.output_dir = "out";
  // x/../a/X.prg is a/X.prg spelt another way, converted once into the one
  // output both name, and c/X.prg shares its name: file operands all go
  // straight into out. b/X.prg, named again, keeps the output of its first
  // operand.
  options.paths = {"@list", "x/../a/X.prg", "c/X.prg", "b/X.prg", "x"};
  const Discovery found = DiscoverSources(options, run);
  ASSERT_EQ(chdir(here.c_str()), 0);

  std::vector<std::string> lines;
  for (const SourceFile& file : found.files) {
    lines.push_back(file.path +
                    (file.error.empty() ? " -> " + file.output_path : ": " + file.error));
  }
  // Files come in order of their paths, not of the operands: c/X.prg stands before missing.prg,
  // which the list named earlier.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "a/X.prg -> out/X.pgm",
                       "b/X.prg -> out/b/X.pgm",
                       "c/X.prg: its output out/X.pgm is also the output of a/X.prg",
                       "missing.prg: No such file or directory",
                       "notes.txt: not a program file (the name does not end in .prg)",
                   }));
  // A directory counts as empty when it holds no program, even if it holds other files, as both of
  // these do.
  EXPECT_EQ(found.empty_operands, (std::vector<std::string>{"empty", "x"}));
}

}  // namespace
}  // namespace prg2zarvo
