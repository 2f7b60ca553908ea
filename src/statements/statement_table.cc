#include "statements/statement_table.h"

namespace prg2zarvo {

StatementResult TranslateStatement(std::string_view line, std::size_t /*indent*/,
                                   TableState& /*state*/, OutputSink& /*sink*/,
                                   std::string& output_statement) {
  output_statement.assign(line);
  return {};
}

}  // namespace prg2zarvo
