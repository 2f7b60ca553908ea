#include "batch/diagnostic.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/file_error.h"

namespace prg2zarvo {
namespace {

TEST(FormatDiagnostic, KeepsADiagnosticOnOneLine) {
  Diagnostic d;
  d.line = 3;
  d.column = 1;
  d.severity = Severity::kWarning;
  d.rule = Rule::kSelectAlias;
  d.message = std::string("SELECT a\nb\r -  Needs Alias");
  EXPECT_EQ(FormatDiagnostic("x.prg", d),
            "x.prg:3:1: warning: SELECT a\\nb\\r -  Needs Alias [select-alias]");
  EXPECT_EQ(FormatFileError("a/B.prg", "Permission denied"),
            "prg2zarvo: a/B.prg: Permission denied");
}

}  // namespace
}  // namespace prg2zarvo
