#include "statements/statement_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "statements/collecting_sink.h"

namespace prg2zarvo {
namespace {

struct RowCase {
  const char* line;  // the source line without its indent
  const char* output;
  int row;
  LineKind kind = LineKind::kStatement;
  Rule rule = Rule::kNone;
};

TEST(StatementTable, KeywordRows) {
  const RowCase cases[] = {
      // Any case is recognised; the new keyword is upper case and the rest
      // keeps its case, blanks and comment.
      {"do while x < 10", "WHILE x < 10", 1},
      {"DO WHILE .NOT. EOT()", "WHILE .NOT. EOT()", 1},
      {"enddo && main loop", "ENDWHILE && main loop", 2},
      {"Do Case", "SWITCH", 3},
      {"endcase  ", "ENDSWITCH  ", 4},
      {"next i", "ENDFOR i", 5},
      {"CLEAR ALL", "RESET", 6},
      {"clear memory", "RESET MEMORY", 7},
      {"GOTO 5", "GO 5", 11},
      {"goto top", "GO top", 11},
      {"SAVE SCREEN TO buf", "SAVE SCREEN buf", 16},
      {"save screen to buf", "SAVE SCREEN buf", 16},
      {"SET BELL OFF", "SET BEEP OFF", 19},
      {"SET CONSOLE ON", "SET DISPLAY ON", 20},
      {"set escape off", "SET BREAK off", 22},
      {"SET DEVICE TO PRINTER", "SET OUTPUT TO PRINTERER", 23},
      {"set device to screen", "SET OUTPUT TO SCREEN", 24},
      {"SET MARGIN TO 5", "SET PRINTER LEFT MARGIN TO 5", 25},
      {"SET PRINT ON", "SET PRINTER ON", 27},
      {"SET PRINT OFF", "SET PRINTER OFF", 27},
      {"SET PRINTER ON", "SET PRINTER ON", 35},
      // Keys without a trailing blank match the start of longer words.
      {"NEXTREC = 1", "ENDFORREC = 1", 5},
      {"PACKED = .T.", "*!!! Zarvo Does Not Have Any Need For PACK statment", 13,
       LineKind::kWarning, Rule::kPackRemoved},
      {"pack", "*!!! Zarvo Does Not Have Any Need For PACK statment", 13, LineKind::kWarning,
       Rule::kPackRemoved},
      {"ZAP", "*!!! Zarvo Does Not Use ZAP statment", 34, LineKind::kWarning, Rule::kZapRemoved},
      // A key that ends in a blank needs that blank.
      {"SET BELL", "SET BELL", 35},
      {"GOTO", "GOTO", 35},
      {"SET ESCAPE", "SET ESCAPE", 35},
      {"SET SAFETY", "SET SAFETY", 35},
      {"SET CONSOLE", "SET CONSOLE", 35},
      {"SET DELETED", "SET DELETED", 35},
      {"GOTO\t5", "GOTO\t5", 35},
      {"SET DELETED ON", "-1", 21, LineKind::kStatement, Rule::kSetDeletedRemoved},
      {"SET SAFETY OFF", "", 29, LineKind::kBlanked, Rule::kSetSafetyRemoved},
      {"SET SCOREBOARD OFF", "", 30, LineKind::kBlanked, Rule::kSetScoreboardRemoved},
      {"set scoreboardx", "", 30, LineKind::kBlanked, Rule::kSetScoreboardRemoved},
      // Whole-line tests: exact in case, blanks at the ends ignored.
      {"RESTORE SCREEN  ", "RESTORE SCREEN FROM tmp_scrn_buf", 14},
      {"restore screen", "restore screen", 35},
      {"SAVE SCREEN", "SAVE SCREEN tmp_scrn_buf", 15},
      {"save screen", "save screen", 35},
      {"SAVE SCREEN\t", "SAVE SCREEN\t", 35},
      {"SAVE  SCREEN", "SAVE  SCREEN", 35},
      // Only the start of the line counts, and only a full keyword.
      {"x = 1 && ZAP", "x = 1 && ZAP", 35},
      {"\tZAP", "\tZAP", 35},
      {"SELE 2", "SELE 2", 35},
      {"-1", "-1", 35},
      {"", "", 35},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(std::string("line: «") + c.line + "»");
    TableState state;
    CollectingSink sink;
    std::string output;
    const StatementResult result = TranslateStatement(c.line, 0, state, sink, output);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(result.row, c.row);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.rule, c.rule);
    EXPECT_TRUE(sink.TakeLines().empty());
    EXPECT_EQ(state.procedure_statement, " ");
    EXPECT_EQ(state.table_statement, " ");
    EXPECT_EQ(state.table_keyword, " ");
  }
}

// What the output stage makes of the rows' statements, and what it reports.
TEST(StatementTable, ThroughTheConverter) {
  struct Case {
    const char* source;
    std::vector<std::string> written;
    std::vector<std::string> origins;
  };
  const Case cases[] = {
      {"    SET SAFETY OFF", {"    "}, {"row 29 blanked set-safety-removed output"}},
      {"SET SCOREBOARD OFF", {""}, {"row 30 blanked set-scoreboard-removed output"}},
      {"  SET DELETED ON", {}, {}},
      {"  RESTORE SCREEN  ", {"  RESTORE SCREEN FROM tmp_scrn_buf"}, {"row 14 statement output"}},
      {"    -1", {}, {}},
      {"-1 ", {"-1 "}, {"row 35 statement output"}},
      {"   DO WHILE .NOT. EOT()", {"   WHILE .NOT. EOT()"}, {"row 1 statement output"}},
      {"  \tZAP", {"  \tZAP"}, {"row 35 statement output"}},
      {"  PACK",
       {"  *!!! Zarvo Does Not Have Any Need For PACK statment"},
       {"row 13 warning pack-removed output"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("source: «") + c.source + "»");
    CollectingSink sink;
    Converter converter(sink);
    converter.ConvertLine(c.source);
    EXPECT_EQ(sink.TakeLines(), c.written);
    converter.ConvertLine(c.source);
    EXPECT_EQ(sink.TakeOrigins(), c.origins);
  }
}

// Every key, some cut short or run on, and the pieces the served rows look
// for; the generated lines are random mixes of these.
const char* const kFragments[] = {
    "DO WHILE",
    "ENDDO",
    "DO CASE",
    "ENDCASE",
    "NEXT",
    "CLEAR ALL",
    "CLEAR MEMORY",
    "CLOSE DATABASES",
    "CLOSE PROCEDURE",
    "SET PROCEDURE TO",
    "GOTO",
    "MENU TO",
    "PACK",
    "RESTORE SCREEN",
    "SAVE SCREEN",
    "SAVE SCREEN TO",
    "SELECT",
    "SET BELL",
    "SET CONSOLE",
    "SET DELETED",
    "SET ESCAPE",
    "SET DEVICE TO PRINT",
    "SET DEVICE TO SCREEN",
    "SET MARGIN TO",
    "SET MESSAGE TO",
    "SET PRINT O",
    "SET RELATION TO",
    "SET SAFETY",
    "SET SCOREBOARD",
    "SET COLOR TO",
    "USE",
    "ZAP",
    "DO",
    "CLOSE",
    "SET",
    "SAVE",
    "SEL",
    "US",
    "Z",
    "END",
    "SE",
    "MENU",
    "RESTORE",
    "TO",
    "ALIAS",
    "INDEX",
    "INTO",
    "CENTER",
    "W/B",
    "GR+*/N",
    ",",
    "&&",
    "I",
    "2",
    "B",
    "-1",
    "cust",
    "x",
    "/",
    "*",
    "+",
};
const char* const kSeparators[] = {"", "", " ", " ", "  ", "\t"};

std::string GeneratedLine(std::mt19937& random) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string line;
  if (pick(8) == 0) line.append(pick(3) + 1, ' ');
  if (pick(16) == 0) line.push_back('\t');
  const int pieces = pick(5);
  for (int i = 0; i < pieces; ++i) {
    line.append(kFragments[pick(sizeof(kFragments) / sizeof(kFragments[0]))]);
    line.append(kSeparators[pick(sizeof(kSeparators) / sizeof(kSeparators[0]))]);
  }
  for (char& c : line) {
    if (pick(6) != 0) continue;
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return line;
}

TEST(StatementTable, DispatchGivesWhatEveryRowInOrderGives) {
  std::mt19937 random(20240517);
  TableState fast_state;
  TableState plain_state;
  CollectingSink fast_sink;
  CollectingSink plain_sink;
  std::string fast_output;
  std::string plain_output;
  int rows_seen[36] = {};
  for (int i = 0; i < 60000; ++i) {
    const std::string line = GeneratedLine(random);
    const std::size_t indent = static_cast<std::size_t>(i % 3);
    SCOPED_TRACE("line: «" + line + "»");
    const StatementResult fast =
        TranslateStatement(line, indent, fast_state, fast_sink, fast_output);
    const StatementResult plain =
        TranslateStatementRowByRow(line, indent, plain_state, plain_sink, plain_output);
    ASSERT_EQ(fast.row, plain.row);
    ASSERT_EQ(fast.kind, plain.kind);
    ASSERT_EQ(fast.rule, plain.rule);
    ASSERT_EQ(fast_output, plain_output);
    ASSERT_EQ(fast_sink.TakeLinesWithOrigins(), plain_sink.TakeLinesWithOrigins());
    ASSERT_EQ(fast_state.procedure_statement, plain_state.procedure_statement);
    ASSERT_EQ(fast_state.table_statement, plain_state.table_statement);
    ASSERT_EQ(fast_state.table_keyword, plain_state.table_keyword);
    ++rows_seen[fast.row];
  }
  // The generated lines reach every row, so every row's test was compared.
  for (int row = 1; row <= 35; ++row) EXPECT_GT(rows_seen[row], 0) << "row " << row;
}

}  // namespace
}  // namespace prg2zarvo
