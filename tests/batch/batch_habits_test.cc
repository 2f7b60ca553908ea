// End-to-end tests of the batch front end on sources as editors and old
// habits leave them: relations without operands, tab indents, byte-order
// marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/apply_diff.h"
#include "support/plain_conversion.h"
#include "support/report_validation.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WithoutOutputPlaces;
using test_support::WithoutSummary;
using test_support::WriteTree;

// A relation whose operands are only a comment becomes a link form that
// names nothing; its bytes stay as the rules make them, and it is reported
// as a relation without operands.
TEST(BatchHabits, RelationWithOnlyACommentIsReported) {
  ScratchDirectory scratch;
  const std::string source =
      "SET RELATION TO // rev2\r\n"
      "  SET RELATION TO && later\r\n"
      "SET RELATION TO custno INTO cust // rev2\r\n";
  WriteTree(scratch.Path("REL.prg"), source);
  const RunResult run = RunPrg2zarvo({"-v", "REL.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("REL.pgm")),
            "LINK TO  BY // rev2\r\n"
            "  LINK TO  BY && later\r\n"
            "LINK TO  cust // rev2 BY custno\r\n");
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "REL.prg:1:1: warning: SET RELATION TO without operands: LINK TO left to finish "
            "[link-operands]\n"
            "REL.prg:2:3: warning: SET RELATION TO without operands: LINK TO left to finish "
            "[link-operands]\n");
}

// A statement behind a tab passes through by default, as the line rules
// have it, and is reported; translated, the tabs stay where they stood.
TEST(BatchHabits, StatementsBehindTabsAreReportedOrTranslated) {
  ScratchDirectory scratch;
  const std::string source =
      "DO WHILE .T.\r\n"
      "\tDO WHILE x\r\n"
      " \t USE\r\n"
      "\tx = 1\r\n"
      "\tENDDO\r\n"
      "ENDDO\r\n";
  WriteTree(scratch.Path("app/TABS.prg"), source);
  RunResult run = RunPrg2zarvo({"-v", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("app/TABS.pgm")),
            "WHILE .T.\r\n\tDO WHILE x\r\n \t USE\r\n\tx = 1\r\n\tENDDO\r\nENDWHILE\r\n");
  const std::string warning =
      ": warning: statement behind a tab in the indent: not translated [tab-indent]\n";
  EXPECT_EQ(
      WithoutOutputPlaces(WithoutSummary(run.err)),
      "app/TABS.prg:2:2" + warning + "app/TABS.prg:3:4" + warning + "app/TABS.prg:5:2" + warning);

  const std::string translated =
      "WHILE .T.\r\n\tWHILE x\r\n"
      " \t *!!! " +
      test_support::PlainWarning("USE") +
      "\r\n \t * CLOSE TABLE ???\r\n"
      "\tx = 1\r\n\tENDWHILE\r\nENDWHILE\r\n";
  run = RunPrg2zarvo({"-v", "--tab-indent=translate", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("app/TABS.pgm")), translated);
  EXPECT_EQ(
      WithoutOutputPlaces(WithoutSummary(run.err)),
      "app/TABS.prg:3:4: warning: " + test_support::PlainWarning("USE") + " [close-table-alias]\n");
  // The warning lines behind the tabs are work left.
  EXPECT_NE(run.err.find("work left: 2 open items in the outputs"), std::string::npos)
      << run.err;

  // The same from the configuration file; the command line wins over it.
  WriteTree(scratch.Path("app/prg2zarvo.toml"), "tab-indent = \"translate\"\n");
  WriteTree(scratch.Path("app/OTHER.prg"), source);
  run = RunPrg2zarvo({"-q", "app/OTHER.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("app/OTHER.pgm")), translated);
  run = RunPrg2zarvo({"-q", "--tab-indent=keep", "--dry-run", "app/OTHER.prg"}, scratch.path());
  EXPECT_NE(run.err.find("[tab-indent]"), std::string::npos) << run.err;

  run = RunPrg2zarvo({"--tab-indent=tabs", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.err.find("invalid tab indent 'tabs' (keep or translate)"), std::string::npos);
  WriteTree(scratch.Path("app/prg2zarvo.toml"), "tab-indent = true\n");
  run = RunPrg2zarvo({"app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.err.find("'tab-indent' must be \"keep\" or \"translate\""), std::string::npos)
      << run.err;
}

// A byte-order mark at the start of a source is written back as it stands,
// the first statement is converted behind it, and the file's text is shown
// as UTF-8.
TEST(BatchHabits, ByteOrderMarkIsKeptAndTheFirstLineConvertedBehindIt) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("BOM.prg"),
            "\xEF\xBB\xBF"
            "DO WHILE .T.\r\n  SELE 2 && caf\xC3\xA9\r\nENDDO\r\n");
  WriteTree(scratch.Path("PLAIN.prg"), "DO WHILE .T.\r\n");
  WriteTree(scratch.Path("EMPTY.prg"), "\xEF\xBB\xBF");
  RunResult run = RunPrg2zarvo({"--report", "r.json", "."}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("BOM.pgm")),
            "\xEF\xBB\xBF"
            "WHILE .T.\r\n  SELE 2 && caf\xC3\xA9\r\nENDWHILE\r\n");
  EXPECT_EQ(Contents(scratch.Path("PLAIN.pgm")), "WHILE .T.\r\n");
  EXPECT_EQ(Contents(scratch.Path("EMPTY.pgm")), "\xEF\xBB\xBF");
  EXPECT_NE(run.err.find("prg2zarvo: note: 1 file read behind a UTF-8 byte-order mark "
                         "[byte-order-mark]\n"),
            std::string::npos)
      << run.err;
  const std::string report = Contents(scratch.Path("r.json"));
  EXPECT_NE(report.find("\"path\": \"BOM.prg\", \"output\": \"BOM.pgm\", \"status\": "
                        "\"converted\", \"line_ends\": \"dos\", \"code_page\": \"utf-8\""),
            std::string::npos)
      << report;

  // The diff turns the source, mark and all, into the output.
  run = RunPrg2zarvo({"-q", "--dry-run", "--diff", "BOM.prg"}, scratch.path());
  std::string applied;
  std::string error;
  EXPECT_TRUE(test_support::ApplyDiff(run.out, Contents(scratch.Path("BOM.prg")), &applied, &error))
      << error << "\n"
      << run.out;
  EXPECT_EQ(applied, Contents(scratch.Path("BOM.pgm")));

  run = RunPrg2zarvo({"-v", "--force", "--encoding=cp866", "BOM.prg"}, scratch.path());
  EXPECT_EQ(WithoutOutputPlaces(WithoutSummary(run.err)),
            "BOM.prg:1:1: note: file begins with a UTF-8 byte-order mark: kept, and the lines "
            "read behind it [byte-order-mark]\n"
            "BOM.prg:2:3: warning: 'SELE' is an abbreviation of SELECT, which is not translated; "
            "write it in full or convert with --expand-abbreviations [abbreviated-keyword]\n");
}

// A report of --status tells each source as a conversion reads it: its line
// ends, its lines and the code page its text is shown in.
TEST(BatchHabits, StatusReportsTellTheSourcesAsAConversionReadsThem) {
  ScratchDirectory scratch;
  WriteTree(scratch.Path("app/LF.prg"), "x = 1\ny = 2\nz = 3\n");
  WriteTree(scratch.Path("app/DOS.prg"), "x = 1\r\ny = 2\r\n");
  WriteTree(scratch.Path("app/UTF.prg"), "? 'caf\xC3\xA9'\r\n");
  WriteTree(scratch.Path("app/NEW.prg"), "x = 1\n");
  ASSERT_EQ(
      RunPrg2zarvo({"-q", "app/LF.prg", "app/DOS.prg", "app/UTF.prg"}, scratch.path()).exit_status,
      0);
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> files;  // the start of each file's record, in order
  } cases[] = {
      {{},
       {"\"path\": \"app/DOS.prg\", \"output\": \"app/DOS.pgm\", \"status\": \"unchanged\", "
        "\"line_ends\": \"dos\", \"code_page\": \"cp437\", \"lines_read\": 2",
        "\"path\": \"app/LF.prg\", \"output\": \"app/LF.pgm\", \"status\": \"unchanged\", "
        "\"line_ends\": \"lf\", \"code_page\": \"cp437\", \"lines_read\": 3",
        "\"path\": \"app/NEW.prg\", \"output\": \"app/NEW.pgm\", \"status\": \"skipped\", "
        "\"line_ends\": \"lf\", \"code_page\": \"cp437\", \"lines_read\": 1",
        "\"path\": \"app/UTF.prg\", \"output\": \"app/UTF.pgm\", \"status\": \"unchanged\", "
        "\"line_ends\": \"dos\", \"code_page\": \"utf-8\", \"lines_read\": 1"}},
      {{"--encoding=cp866", "--dos-line-ends"},
       {"\"path\": \"app/DOS.prg\", \"output\": \"app/DOS.pgm\", \"status\": \"unchanged\", "
        "\"line_ends\": \"dos\", \"code_page\": \"cp866\", \"lines_read\": 2",
        "\"path\": \"app/LF.prg\", \"output\": \"app/LF.pgm\", \"status\": \"unchanged\", "
        "\"line_ends\": \"dos\", \"code_page\": \"cp866\", \"lines_read\": 1",
        "\"path\": \"app/NEW.prg\", \"output\": \"app/NEW.pgm\", \"status\": \"skipped\", "
        "\"line_ends\": \"dos\", \"code_page\": \"cp866\", \"lines_read\": 1",
        "\"path\": \"app/UTF.prg\", \"output\": \"app/UTF.pgm\", \"status\": \"unchanged\", "
        "\"line_ends\": \"dos\", \"code_page\": \"cp866\", \"lines_read\": 1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--status", "--report", "status.json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("app");
    SCOPED_TRACE(arguments.size());
    RunPrg2zarvo(arguments, scratch.path());
    test_support::ValidateJsonReport(scratch.Path("status.json"));
    const std::string report = Contents(scratch.Path("status.json"));
    std::size_t at = 0;
    for (const std::string& file : c.files) {
      at = report.find(file, at);
      EXPECT_NE(at, std::string::npos) << file << "\n" << report;
      if (at == std::string::npos) break;
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
