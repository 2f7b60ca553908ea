// Statement rows named by what they are, for tests: a row is its key
// ("SET COLOR TO"), followed by " (whole line)" or " (one character)" for
// the rows that test a whole line or a one-character SELECT operand;
// "pass-through" is the row that takes every other line, and "no row" is
// StatementRow::kNone (the PICTURE stage's lines).
#ifndef PRG2ZARVO_TESTS_SUPPORT_STATEMENT_ROWS_H_
#define PRG2ZARVO_TESTS_SUPPORT_STATEMENT_ROWS_H_

#include <string>
#include <string_view>

#include "rules/line_origin.h"

namespace prg2zarvo {

std::string RowName(StatementRow row);

// The row whose name is `name`; a test failure and StatementRow::kNone when
// the table has none.
StatementRow RowNamed(std::string_view name);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TESTS_SUPPORT_STATEMENT_ROWS_H_
