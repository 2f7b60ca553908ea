// Procedure file and table tracking: the opening statements are remembered
// from line to line so that the closing statements, which name nothing in the
// source, can be written with the name the target language needs.
//
// Each action takes the source line without its indent, sets
// `output_statement` and changes `state` as its comment says. Where nothing
// usable is remembered, the closing actions write one warning line ahead and
// put a placeholder comment in place of the closing statement.
#ifndef PRG2ZARVO_STATEMENTS_TRACKING_H_
#define PRG2ZARVO_STATEMENTS_TRACKING_H_

#include <string>
#include <string_view>

#include "statements/lines_ahead.h"
#include "statements/table_state.h"

namespace prg2zarvo {

// SET PROCEDURE TO name: remembers the line and writes "LOAD" in place of
// "SET PROCEDURE TO", keeping everything behind it.
OutputKind OpenProcedure(std::string_view line, TableState& state, std::string& output_statement);

// CLOSE PROCEDURE: "UNLOAD" and what followed SET PROCEDURE TO on the
// remembered line, or a warning ahead and "* UNLOAD ???" when none is
// remembered. The procedure file is forgotten either way; nothing of `line`
// reaches the output.
OutputKind CloseProcedure(TableState& state, const LinesAhead& ahead,
                          std::string& output_statement);

// SELECT of a one-character work area: the statement is turned into a
// warning comment; the table is remembered with no usable keyword.
OutputKind SelectArea(std::string_view line, TableState& state, std::string& output_statement);

// Any other SELECT line: passed through; the trimmed line is remembered with
// the keyword "SELECT".
OutputKind SelectNamed(std::string_view line, TableState& state, std::string& output_statement);

// Bare USE: "CLOSE TABLE" in place of the remembered keyword, or a warning
// ahead and "* CLOSE TABLE ???" when nothing usable is remembered. The table
// is forgotten either way.
OutputKind CloseTable(TableState& state, const LinesAhead& ahead, std::string& output_statement);

// Any other USE line: passed through; remembers the ALIAS operand when the
// line holds ALIAS, otherwise the table operand ahead of any INDEX.
OutputKind OpenTable(std::string_view line, TableState& state, std::string& output_statement);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_TRACKING_H_
