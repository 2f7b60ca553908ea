/*
 * Checks which diagnostics the collector makes of what is reported for each source line, first
 * from reports written by hand, then with the real converter feeding it. A source line opens with
 * BeginSourceLine, its output lines follow with their origins, and EndSourceLine closes it with a
 * report; in the second test only the opening call is made here and the converter supplies what
 * follows. The diagnostics gather in a DiagnosticLog, are read back and compared as formatted
 * text, so one comparison covers order, position, severity, wording and rule id.
 */
#include "batch/collect/diagnostic_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/core/diagnostic_log.h"
#include "convert/converter.h"
#include "support/plain_conversion.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::DiscardingSink;
using test_support::PlainWarning;

std::vector<std::string> Formatted(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> lines;
  for (const Diagnostic& d : diagnostics) lines.push_back(FormatDiagnostic("DIR/MAIN.prg", d));
  return lines;
}

// Converts `lines` with the real core and formats what it reports.
std::vector<std::string> Convert(const std::vector<std::string>& lines) {
  // The converted text is thrown away, as the caller looks at the log alone.
  DiscardingSink discard;
  DiagnosticLog log;
  DiagnosticCollector collector(discard, log);
  Converter converter(collector);
  for (const std::string& line : lines) {
    // This must come before ConvertLine, and for silent lines too, because the line number of a
    // diagnostic is the count of lines begun so far.
    collector.BeginSourceLine(line);
    converter.ConvertLine(line);
  }
  return Formatted(log.ReadAll());
}

LineOrigin Origin(LineKind kind, Rule rule) {
  return LineOrigin::AheadOf(StatementRow::kNone, kind, rule);
}

TEST(DiagnosticCollector, TurnsReportedOriginsIntoOneDiagnosticPerConstruct) {
  DiscardingSink discard;
  DiagnosticLog log;
  DiagnosticCollector collector(discard, log);

  // Line 1: a warning line and the placeholder of the same construct.
  collector.BeginSourceLine("    USE");
  // The message is this text without its leading "*!!! ". The placeholder below carries the same
  // rule and adds no second diagnostic.
  collector.WriteOutputLine(4, "*!!! Zarvo Requires Alias TO CLOSE TABLE",
                            Origin(LineKind::kWarning, Rule::kCloseTableAlias));
  collector.WriteOutputLine(4, "* CLOSE TABLE ???",
                            Origin(LineKind::kPlaceholder, Rule::kCloseTableAlias));
  SourceLineReport use;
  // The indent counts blanks from 0 and columns count from 1, so an indent of 4 is reported as
  // column 5.
  use.indent = 4;
  use.statement_rule = Rule::kCloseTableAlias;
  collector.EndSourceLine(use);

  // Line 2: a PICTURE warning, then an ordinary statement.
  collector.BeginSourceLine("  @ 1,1 GET x PICTURE '@!'");
  collector.WriteOutputLine(2, "*!!! You Need To Translate Picture Functions Manually",
                            LineOrigin::PictureWarning(Rule::kPictureFunction));
  collector.WriteOutputLine(2, "@ 1,1 GET x PICTURE '@!' ",
                            Origin(LineKind::kStatement, Rule::kNone));
  SourceLineReport picture;
  picture.indent = 2;
  // Unlike the indent, this column already counts from 1: the P of PICTURE is the 15th character
  // of the line, and 15 is printed unchanged.
  picture.picture_column = 15;
  collector.EndSourceLine(picture);

  // Line 3: a suppressed statement reaches the collector only in the report.
  collector.BeginSourceLine("SET DELETED ON");
  SourceLineReport deleted;
  // No output line was written to carry the rule, so the note can come only from statement_rule
  // here. The indent keeps its default, which gives column 1.
  deleted.suppressed = true;
  deleted.statement_rule = Rule::kSetDeletedRemoved;
  collector.EndSourceLine(deleted);

  // Line 4: a blanked line and an unsplit PICTURE clause.
  collector.BeginSourceLine(" SET SAFETY OFF PICTURE");
  collector.WriteOutputLine(1, "", Origin(LineKind::kBlanked, Rule::kSetSafetyRemoved));
  SourceLineReport blanked;
  blanked.indent = 1;
  // One source line yields two notes here, the statement's at column 2 (indent 1) and the clause's
  // at column 17, in that order.
  blanked.picture_column = 17;
  blanked.picture_unsplit = true;
  blanked.statement_rule = Rule::kSetSafetyRemoved;
  collector.EndSourceLine(blanked);

  // Line 5: nothing to say.
  collector.BeginSourceLine("x = 1");
  collector.WriteOutputLine(0, "x = 1", Origin(LineKind::kStatement, Rule::kNone));
  collector.EndSourceLine(SourceLineReport{});

  EXPECT_EQ(Formatted(log.ReadAll()),
            (std::vector<std::string>{
                "DIR/MAIN.prg:1:5: warning: Zarvo Requires Alias TO CLOSE TABLE "
                "[close-table-alias]",
                "DIR/MAIN.prg:2:15: warning: You Need To Translate Picture Functions Manually "
                "[picture-function]",
                "DIR/MAIN.prg:3:1: note: SET DELETED line removed [set-deleted-removed]",
                "DIR/MAIN.prg:4:2: note: SET SAFETY line left blank [set-safety-removed]",
                "DIR/MAIN.prg:4:17: note: PICTURE clause without a template: the line is left "
                "unchanged [picture-unsplit]",
            }));
  EXPECT_EQ(collector.lines_read(), 5);
  // The written lines are 2 + 2 + 0 + 1 + 1: the blanked line counts although it is empty, while
  // the suppressed one adds nothing.
  EXPECT_EQ(collector.lines_written(), 6);
}

TEST(DiagnosticCollector, ReportsWhatTheConverterDoes) {
  EXPECT_EQ(
      Convert({
          "SELECT 2",
          "  USE",
          "CLOSE PROCEDURE",
          "SET RELATION TO",
          "   @ 5,10 GET ok PICTURE 'L'",
          "@ 1,1 GET y PICTURE 'Y'",
          "SET COLOR TO &mcolor",
          "SET COLOR TO W/B",
          "PACK",
          "ZAP",
          "SET DELETED ON",
          "    -1",
          "SET SCOREBOARD OFF",
          "@ 1,1 SAY x PICTURE",
          "DO WHILE .NOT. EOF()",
      }),
      (std::vector<std::string>{
          "DIR/MAIN.prg:1:1: warning: " + PlainWarning("SELECT 2") + " [select-alias]",
          "DIR/MAIN.prg:2:3: warning: " + PlainWarning("USE") + " [close-table-alias]",
          "DIR/MAIN.prg:3:1: warning: " + PlainWarning("CLOSE PROCEDURE") + " [unload-name]",
          "DIR/MAIN.prg:4:1: warning: " + PlainWarning("SET RELATION TO") + " [link-operands]",
          "DIR/MAIN.prg:5:18: warning: Zarvo Can Use An Option Expression For Logicals "
          "[picture-logical]",
          "DIR/MAIN.prg:6:13: warning: Zarvo Can Use A Yes/No Option Expression For "
          "Logicals [picture-yes-no]",
          "DIR/MAIN.prg:7:1: note: colour specification kept as text [colour-kept]",
          "DIR/MAIN.prg:9:1: warning: " + PlainWarning("PACK") + " [pack-removed]",
          "DIR/MAIN.prg:10:1: warning: " + PlainWarning("ZAP") + " [zap-removed]",
          "DIR/MAIN.prg:11:1: note: SET DELETED line removed [set-deleted-removed]",
          "DIR/MAIN.prg:12:5: note: line reading -1 dropped [line-dropped]",
          "DIR/MAIN.prg:13:1: note: SET SCOREBOARD line left blank "
          "[set-scoreboard-removed]",
          "DIR/MAIN.prg:14:13: note: PICTURE clause without a template: the line is left "
          "unchanged [picture-unsplit]",
      }));
}

}  // namespace
}  // namespace prg2zarvo
