// End-to-end tests of what the batch front end reports, on the real binary.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// The lines of `err` that are diagnostics of `path`.
std::string DiagnosticsOf(const std::string& err, std::string_view path) {
  std::string lines;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    const std::string_view line = std::string_view(err).substr(start, end - start + 1);
    if (line.substr(0, path.size() + 1) == std::string(path) + ":") lines += line;
    start = end + 1;
  }
  return lines;
}

// A key that runs on into a longer word is reported with the word, the key
// and what the line became, and the output stays the plain conversion.
TEST(Reporting, KeywordRunOnIntoALongerWord) {
  ScratchDirectory scratch;
  const std::string source =
      "SET DEVICE TO PRINTER\r\n"
      "  next_char := 1\r\n"
      "ZAPARQ( {1} )\r\n"
      "USEREDE( x )\r\n"
      "SET SCOREBOARDX\r\n"
      "SET PRINT ON\r\n"
      "set print off\r\n"
      "SET DEVICE TO PRINT\r\n"
      "NEXT i\r\n"
      "NEXT\r\n"
      "ZAP&&now\r\n";
  WriteTree(scratch.Path("A.prg"), source);
  WriteTree(scratch.Path("ref/A.prg"), source);
  ASSERT_EQ(RunPrg2zarvo({}, scratch.path(), "ref/A\n").exit_status, 0);

  const RunResult run = RunPrg2zarvo({"A.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(DiagnosticsOf(run.err, "A.prg"),
            "A.prg:1:1: warning: 'PRINTER' was read as PRINT of the keyword SET DEVICE TO PRINT; "
            "the line became 'SET OUTPUT TO PRINTERER' [keyword-prefix]\n"
            "A.prg:2:3: warning: 'next_char' was read as the keyword NEXT; the line became "
            "'ENDFOR_char := 1' [keyword-prefix]\n"
            "A.prg:3:1: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n"
            "A.prg:3:1: warning: 'ZAPARQ' was read as the keyword ZAP; the line became "
            "'*!!! Zarvo Does Not Use ZAP statment' [keyword-prefix]\n"
            "A.prg:4:1: warning: 'USEREDE' was read as the keyword USE; the line became "
            "'USEREDE( x )' [keyword-prefix]\n"
            "A.prg:5:1: note: SET SCOREBOARD line left blank [set-scoreboard-removed]\n"
            "A.prg:5:1: warning: 'SCOREBOARDX' was read as SCOREBOARD of the keyword SET "
            "SCOREBOARD; the line became empty [keyword-prefix]\n"
            "A.prg:11:1: warning: Zarvo Does Not Use ZAP statment [zap-removed]\n");
  EXPECT_EQ(Contents(scratch.Path("A.pgm")), Contents(scratch.Path("ref/A.pgm")));
}

}  // namespace
}  // namespace prg2zarvo
