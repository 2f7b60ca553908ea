// The work ledger through the binary: a tree converted, finished in part by
// hand, its sources changed and converted again; what is left is counted,
// listed and gated from the items that still stand in the outputs.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// Replaces the first `from` in `text`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The summary's line of work left.
std::string WorkLeftLine(const RunResult& run) {
  const std::size_t at = run.err.find("prg2zarvo: work left: ");
  if (at == std::string::npos) return "(none)\n" + run.err;
  return run.err.substr(at, run.err.find('\n', at) - at);
}

const char kMain[] =
    "CLEAR\n"
    "SELECT 1\n"
    "USE\n"
    "SELE 2\n"
    "ZAP\n"
    "? 'a'\n"
    "? 'b'\n"
    "RETURN\n";

// Work left and finished count the items that stand in the outputs: a
// shortened keyword left as it was is one, as a warning line is; a line
// changed or removed is done, wherever the lines around it moved.
TEST(BatchLedger, WorkLeftCountsTheOpenItems) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/MAIN.prg"), kMain);
  WriteTree(scratch.Path("app/DONE.prg"), "SELECT 3\nCLEAR\n");
  const RunResult first = RunPrg2zarvo({"app"}, scratch.path());
  ASSERT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(WorkLeftLine(first), "prg2zarvo: work left: 6 open items in the outputs; 0 of 2 "
                                 "outputs finished");

  // By hand: DONE's one warning removed, MAIN's ZAP warning and
  // placeholder removed, lines put in above the rest.
  std::string main = Contents(scratch.Path("app/MAIN.pgm"));
  main = Replaced(main, "*!!! Zarvo Does Not Use ZAP statment\n", "");
  main = Replaced(main, "* CLOSE TABLE ???\n", "CLOSE TABLE orders\n");
  main = "* Finished in part by hand\n* (the tables are closed by name)\n" + main;
  WriteTree(scratch.Path("app/MAIN.pgm"), main);
  WriteTree(scratch.Path("app/DONE.pgm"), "CLEAR\n");
  const char kLeft[] = "prg2zarvo: work left: 3 open items in the outputs; 1 of 2 outputs finished";
  const RunResult status = RunPrg2zarvo({"--status", "app"}, scratch.path());
  EXPECT_EQ(WorkLeftLine(status), kLeft);
  // Converted again from the same sources, the edits are kept and counted so.
  const RunResult again = RunPrg2zarvo({"app"}, scratch.path());
  EXPECT_EQ(WorkLeftLine(again), kLeft);
  EXPECT_EQ(Contents(scratch.Path("app/MAIN.pgm")), main);

  // A source changed: its new conversion merged with the edits, the new
  // PACK warning one more item.
  WriteTree(scratch.Path("app/MAIN.prg"), Replaced(kMain, "? 'b'\n", "? 'b'\nPACK\n"));
  const RunResult merged = RunPrg2zarvo({"app"}, scratch.path());
  EXPECT_NE(merged.err.find("1 merged"), std::string::npos) << merged.err;
  EXPECT_EQ(WorkLeftLine(merged), "prg2zarvo: work left: 4 open items in the outputs; 1 of 2 "
                                  "outputs finished");
  EXPECT_EQ(WorkLeftLine(RunPrg2zarvo({"--status", "app"}, scratch.path())),
            WorkLeftLine(merged));
}

}  // namespace
}  // namespace prg2zarvo
