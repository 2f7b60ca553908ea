#include "statements/compound.h"

#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

constexpr std::string_view kRelationKey = "SET RELATION TO";
constexpr std::string_view kLinkWarning =
    "*!!! Zarvo Requires LINK TO Tablename/Alias to Unlink relationship";
constexpr std::string_view kSyntaxWarning = "*!!! You Must Complete Syntax On Your Own.";
constexpr std::string_view kLinkPlaceholder = "* LINK TO ???";

// True when OPERAND holds no key expression and no alias: nothing, or a
// comment alone ("&&", "//" or "/*" to the end of the line).
bool HoldsNoOperands(std::string_view operand) {
  const std::string_view rest = TrimLeft(operand);
  for (std::string_view comment : {"&&", "//", "/*"}) {
    if (rest.substr(0, comment.size()) == comment) return true;
  }
  return rest.empty();
}

}  // namespace

OutputKind CloseDatabases(std::string_view line, const LinesAhead& ahead,
                          std::string& output_statement) {
  ahead.Write(line);
  output_statement.assign("SET DATABASE TO database");
  return {};
}

OutputKind MenuTo(std::string_view line, const LinesAhead& ahead, std::string& output_statement) {
  ahead.Write("READ");
  const std::string_view key = "MENU TO ";
  // "MENU TO choice" gives "choice = READGET()".
  output_statement.assign(Before(line, key)).append(After(line, key)).append(" = READGET()");
  return {};
}

OutputKind SetMessage(std::string_view line, std::string& output_statement) {
  const std::string_view key = "CENTER";
  // Position 0 means no CENTER in either letter case.
  if (FindUpper(line, key) == 0) {
    output_statement.assign(line);
  } else {
    // The constant replaces the word as typed, so "center" comes out as "&&CENTER".
    output_statement.assign(Before(line, key)).append("&&").append(key).append(After(line, key));
  }
  return {};
}

OutputKind SetRelation(std::string_view line, const LinesAhead& ahead,
                       std::string& output_statement) {
  if (Trim(line).size() > kRelationKey.size()) {
    // The operand is cut behind the key with its blank; the key expression
    // ends at the first INTO that has a blank in front, while the alias
    // starts behind the first INTO of any kind.
    const std::string_view operand = After(line, "SET RELATION TO ");
    const std::string_view key_expression = Before(operand, " INTO");
    const std::string_view alias = After(operand, "INTO");
    output_statement.assign("LINK TO ").append(alias).append(" BY ").append(key_expression);
    // A relation whose operands are only a comment still gets its link form,
    // which names no table and no key: it is reported all the same.
    if (HoldsNoOperands(operand)) return {LineKind::kStatement, Rule::kLinkOperands};
    return {};
  }
  ahead.Write(kLinkWarning, LineKind::kWarning, Rule::kLinkOperands);
  ahead.Write(kSyntaxWarning, LineKind::kWarning, Rule::kLinkOperands);
  output_statement.assign(kLinkPlaceholder);
  return {LineKind::kPlaceholder, Rule::kLinkOperands};
}

}  // namespace prg2zarvo
