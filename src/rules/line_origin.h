// What produced an output line: the stage, the statement row, the kind of
// line and the rule to report about it.
#ifndef PRG2ZARVO_RULES_LINE_ORIGIN_H_
#define PRG2ZARVO_RULES_LINE_ORIGIN_H_

#include <cstdint>

#include "rules/rule.h"

namespace prg2zarvo {

// The kind of an output line.
enum class LineKind : std::uint8_t {
  kStatement,    // a translated or passed-through statement
  kWarning,      // a line whose text begins "*!!! "
  kPlaceholder,  // a comment "* ... ???" standing where a statement could not be built
  kBlanked,      // the statement was replaced by the empty text (only the indent remains)
};

// The stage of the converter that wrote a line.
enum class LineProducer : std::uint8_t {
  kPicture,         // the PICTURE template stage (its warning line)
  kStatementTable,  // the statement table: lines written ahead and the output statement
};

// A row of the statement table. Only the table makes them and says what each
// one is (statements/statement_table.h); everyone else compares them with the
// rows the table hands out. kNone is no row.
enum class StatementRow : std::uint8_t { kNone };

struct LineOrigin {
  LineProducer producer = LineProducer::kStatementTable;
  StatementRow row = StatementRow::kNone;  // kNone for the PICTURE stage
  LineKind kind = LineKind::kStatement;
  Rule rule = Rule::kNone;
  // True for the output statement itself, false for lines written ahead of it.
  bool is_output_statement = false;

  // The warning line the PICTURE stage writes for a template.
  static constexpr LineOrigin PictureWarning(Rule rule) {
    return {LineProducer::kPicture, StatementRow::kNone, LineKind::kWarning, rule, false};
  }
  // A line that statement row `row` writes ahead of its output statement.
  static constexpr LineOrigin AheadOf(StatementRow row, LineKind kind = LineKind::kStatement,
                                      Rule rule = Rule::kNone) {
    return {LineProducer::kStatementTable, row, kind, rule, false};
  }
  // The output statement of statement row `row`.
  static constexpr LineOrigin OutputStatement(StatementRow row, LineKind kind, Rule rule) {
    return {LineProducer::kStatementTable, row, kind, rule, true};
  }
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_RULES_LINE_ORIGIN_H_
