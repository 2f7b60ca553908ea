/*
 * Turns a statement row into a readable name and finds a row by that name. The search builds each
 * candidate's name with the same function, so the two directions agree.
 */
#include "support/statement_rows.h"

#include <gtest/gtest.h>

#include "statements/statement_table.h"

namespace prg2zarvo {

std::string RowName(StatementRow row) {
  if (row == StatementRow::kNone) return "no row";
  const RowDescription row_is = DescribeRow(row);
  switch (row_is.test) {
    case RowTest::kLeadingKeyword:
      break;
    case RowTest::kWholeLine:
      return std::string(row_is.key) + " (whole line)";
    case RowTest::kOneCharacterSelect:
      return std::string(row_is.key) + " (one character)";
    case RowTest::kAlways:
      return "pass-through";
  }
  return std::string(row_is.key);
}

StatementRow RowNamed(std::string_view name) {
  for (const StatementRow* row = StatementRowsBegin(); row != StatementRowsEnd(); ++row) {
    // Table order decides: if two rows share a name, the first one is returned.
    if (RowName(*row) == name) return *row;
  }
  ADD_FAILURE() << "no statement row is named «" << name << "»";
  return StatementRow::kNone;
}

}  // namespace prg2zarvo
