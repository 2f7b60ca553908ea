/*
 * Checks that diagnostics and file errors are formatted on one line, with control bytes escaped in
 * messages and in file names.
 */
#include "batch/core/diagnostic.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/core/file_error.h"

namespace prg2zarvo {
namespace {

TEST(FormatDiagnostic, KeepsADiagnosticOnOneLineAndTheTerminalAsItIs) {
  Diagnostic d;
  d.line = 3;
  d.column = 1;
  d.severity = Severity::kWarning;
  d.rule = Rule::kSelectAlias;
  // Line feed, carriage return, escape and delete become visible escapes, while the tab, the byte
  // 0x81 and the double blank pass unchanged.
  d.message = std::string("SELECT a\nb\r\t\033[2J\x7F\x81 -  Needs Alias");
  EXPECT_EQ(FormatDiagnostic("x.prg", d),
            "x.prg:3:1: warning: SELECT a\\nb\\r\t\\033[2J\\177\x81 -  Needs Alias [select-alias]");
  // A name that could forge a line or set the terminal's title is quoted.
  EXPECT_EQ(FormatDiagnostic("x\n.prg:1:1: note: y", d).substr(0, 27),
            "\"x\\n.prg:1:1: note: y\":3:1:");
  // An ordinary name stays without quotes.
  EXPECT_EQ(FormatFileError("a/B.prg", "Permission denied"),
            "prg2zarvo: a/B.prg: Permission denied");
  EXPECT_EQ(FormatFileError("\033]0;x\a.prg", "Permission denied"),
            "prg2zarvo: \"\\033]0;x\\a.prg\": Permission denied");
}

}  // namespace
}  // namespace prg2zarvo
