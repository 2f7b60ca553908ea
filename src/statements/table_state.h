// The three texts carried from one source line to the next.
#ifndef PRG2ZARVO_STATEMENTS_TABLE_STATE_H_
#define PRG2ZARVO_STATEMENTS_TABLE_STATE_H_

#include <string>

namespace prg2zarvo {

// A single blank is the empty value of each text; every remembered value is
// at least three characters long, so it never equals the empty value.
struct TableState {
  // The most recent SET PROCEDURE TO line since the last CLOSE PROCEDURE.
  std::string procedure_statement = " ";
  // The text the CLOSE TABLE statement is built from.
  std::string table_statement = " ";
  // "SELECT", "ALIAS" or "USE": the word the closing statement replaces.
  std::string table_keyword = " ";
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_TABLE_STATE_H_
