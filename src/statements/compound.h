// Statements that become two output lines, have a clause turned into a
// comment, or have their operands put in the target's order. None keeps any
// state; each takes the source line without its indent.
#ifndef PRG2ZARVO_STATEMENTS_COMPOUND_H_
#define PRG2ZARVO_STATEMENTS_COMPOUND_H_

#include <string>
#include <string_view>

#include "statements/lines_ahead.h"

namespace prg2zarvo {

// CLOSE DATABASES: writes the line itself ahead, then the output statement
// "SET DATABASE TO database".
OutputKind CloseDatabases(std::string_view line, const LinesAhead& ahead,
                          std::string& output_statement);

// MENU TO var: writes "READ" ahead; the output statement is the line without
// its first "MENU TO " followed by " = READGET()".
OutputKind MenuTo(std::string_view line, const LinesAhead& ahead, std::string& output_statement);

// SET MESSAGE TO: "&&" is put ahead of the first CENTER (written in upper
// case); a line without CENTER is passed through.
OutputKind SetMessage(std::string_view line, std::string& output_statement);

// SET RELATION TO key INTO alias: "LINK TO " alias " BY " key. With nothing
// but blanks behind the keyword, two warning lines go ahead and the output
// statement is "* LINK TO ???".
OutputKind SetRelation(std::string_view line, const LinesAhead& ahead,
                       std::string& output_statement);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_COMPOUND_H_
