// The ordered statement table: what is written for each source line.
#ifndef PRG2ZARVO_STATEMENTS_STATEMENT_TABLE_H_
#define PRG2ZARVO_STATEMENTS_STATEMENT_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "rules/output_sink.h"
#include "statements/table_state.h"

namespace prg2zarvo {

// How the output statement was produced.
struct StatementResult {
  int row = 35;                          // the row whose test succeeded, 1 to 35
  LineKind kind = LineKind::kStatement;  // what the output statement is
  Rule rule = Rule::kNone;               // what to report about it
};

// Tries the rows in order on `line` (the source line without its indent) and
// sets `output_statement`. Lines written ahead go through `sink` with `indent`
// as their blank count; the rows that track procedures and tables read and
// change `state`.
StatementResult TranslateStatement(std::string_view line, std::size_t indent, TableState& state,
                                   OutputSink& sink, std::string& output_statement);

// The same translation with every row's test tried in turn from row 1, on a
// full upper-cased copy of the line, without TranslateStatement's shortcuts.
// Gives exactly what TranslateStatement gives; it is the reference that the
// shortcuts are tested against.
StatementResult TranslateStatementRowByRow(std::string_view line, std::size_t indent,
                                           TableState& state, OutputSink& sink,
                                           std::string& output_statement);

// The row (1 to 35) whose test succeeds first on `line`, without performing
// its action: nothing is written and no state changes.
int MatchStatementRow(std::string_view line);

// Performs the action of row `row` (1 to 35, as MatchStatementRow gives it
// for `line`) as TranslateStatement does.
StatementResult PerformStatementRow(int row, std::string_view line, std::size_t indent,
                                    TableState& state, OutputSink& sink,
                                    std::string& output_statement);

// The number of the row that passes every line through unchanged.
inline constexpr int kPassThroughRowNumber = 35;

// A key of the table and how its row tests it.
struct StatementKey {
  std::string_view key;  // upper case; may end in a blank
  bool whole_line;       // the line must equal the key (blanks at its ends ignored)
};

// The distinct keys of the rows that test a keyword, in the order of the rows.
const StatementKey* StatementKeysBegin();
const StatementKey* StatementKeysEnd();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_STATEMENT_TABLE_H_
