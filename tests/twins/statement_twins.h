// The plain twins of the statement table's fast searches: each tries every
// row or key in turn from the first, without the shortcuts, and gives
// exactly what the fast search gives. They are the references the tests and
// the fuzzers hold the fast code to, and are no part of the program.
#ifndef PRG2ZARVO_TESTS_TWINS_STATEMENT_TWINS_H_
#define PRG2ZARVO_TESTS_TWINS_STATEMENT_TWINS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "rules/output_sink.h"
#include "statements/abbreviations.h"
#include "statements/statement_table.h"
#include "statements/table_state.h"

namespace prg2zarvo {

// TranslateStatement with every row's test tried in turn from the first, on
// a full upper-cased copy of the line.
StatementResult TranslateStatementRowByRow(std::string_view line, std::size_t indent,
                                           TableState& state, OutputSink& sink,
                                           std::string& output_statement);

// FindAbbreviation with every key of the table tried in full, in the
// table's order.
Abbreviation FindAbbreviationKeyByKey(std::string_view line);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TESTS_TWINS_STATEMENT_TWINS_H_
