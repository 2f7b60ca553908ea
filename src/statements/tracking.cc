#include "statements/tracking.h"

#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

constexpr std::string_view kEmptyValue = " ";

constexpr std::string_view kUnloadWarning = "*!!! Zarvo Requires Alias to UNLOAD <procedure_name>";
constexpr std::string_view kUnloadPlaceholder = "* UNLOAD ???";
constexpr std::string_view kCloseTableWarning = "*!!! Zarvo Requires Alias TO CLOSE TABLE";
constexpr std::string_view kCloseTablePlaceholder = "* CLOSE TABLE ???";

// Before(text, key) + replacement + After(text, key), built in `out` so that
// its storage is reused.
void ReplaceFirstInto(std::string_view text, std::string_view key, std::string_view replacement,
                      std::string& out) {
  const std::string_view head = Before(text, key);
  const std::string_view tail = After(text, key);
  out.assign(head).append(replacement).append(tail);
}

}  // namespace

OutputKind OpenProcedure(std::string_view line, TableState& state, std::string& output_statement) {
  state.procedure_statement.assign(line);
  // The key without its blank: the blank behind TO is carried over.
  ReplaceFirstInto(line, "SET PROCEDURE TO", "LOAD", output_statement);
  return {};
}

OutputKind CloseProcedure(TableState& state, const LinesAhead& ahead,
                          std::string& output_statement) {
  OutputKind result;
  if (state.procedure_statement == kEmptyValue) {
    ahead.Write(kUnloadWarning, LineKind::kWarning, Rule::kUnloadName);
    output_statement.assign(kUnloadPlaceholder);
    result = {LineKind::kPlaceholder, Rule::kUnloadName};
  } else {
    ReplaceFirstInto(state.procedure_statement, "SET PROCEDURE TO", "UNLOAD", output_statement);
  }
  state.procedure_statement.assign(kEmptyValue);
  return result;
}

OutputKind SelectArea(std::string_view line, TableState& state, std::string& output_statement) {
  // A work area by number or letter names no table that CLOSE TABLE could use.
  state.table_keyword.assign(kEmptyValue);
  state.table_statement.assign(Trim(line));
  output_statement.assign("*!!! ").append(line).append(" -  Needs Alias");
  return {LineKind::kWarning, Rule::kSelectAlias};
}

OutputKind SelectNamed(std::string_view line, TableState& state, std::string& output_statement) {
  state.table_keyword.assign("SELECT");
  state.table_statement.assign(Trim(line));
  output_statement.assign(line);
  return {};
}

OutputKind CloseTable(TableState& state, const LinesAhead& ahead, std::string& output_statement) {
  OutputKind result;
  if (state.table_statement == kEmptyValue || state.table_keyword == kEmptyValue) {
    ahead.Write(kCloseTableWarning, LineKind::kWarning, Rule::kCloseTableAlias);
    output_statement.assign(kCloseTablePlaceholder);
    result = {LineKind::kPlaceholder, Rule::kCloseTableAlias};
  } else {
    ReplaceFirstInto(state.table_statement, state.table_keyword, "CLOSE TABLE", output_statement);
  }
  state.table_statement.assign(kEmptyValue);
  state.table_keyword.assign(kEmptyValue);
  return result;
}

OutputKind OpenTable(std::string_view line, TableState& state, std::string& output_statement) {
  output_statement.assign(line);
  if (FindUpper(line, "ALIAS") != 0) {
    // ALIAS is searched without its blank, its operand with it: «USE aliases»
    // is remembered as "ALIAS " alone.
    state.table_keyword.assign("ALIAS");
    state.table_statement.assign("ALIAS ").append(After(line, "ALIAS "));
    return {};
  }
  state.table_keyword.assign("USE");
  // The INDEX clause shapes only what is remembered, never the output.
  const std::string_view operand = Before(line, "INDEX");
  state.table_statement.assign("USE ").append(After(operand, "USE "));
  return {};
}

}  // namespace prg2zarvo
