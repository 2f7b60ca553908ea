// What the converter did with one source line, told to the sink after the
// last line written for it.
#ifndef PRG2ZARVO_RULES_SOURCE_LINE_REPORT_H_
#define PRG2ZARVO_RULES_SOURCE_LINE_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rules/line_origin.h"
#include "rules/rule.h"

namespace prg2zarvo {

// A text the converter carries from line to line that a statement row reads
// to make its lines. The rows that read one leave it empty, and every row
// that sets one sets it from its own line alone.
enum class CarriedText : std::uint8_t {
  kNone,
  kProcedureStatement,  // the last SET PROCEDURE TO line, which names the procedure file
  kTableStatement,      // the table statement and keyword the last USE or SELECT left
};

// A statement key taken from the start of a longer word of the statement
// (NEXTREC taken for NEXT).
struct KeywordPrefix {
  std::string_view word;    // that word as written
  std::string_view key;     // the row's key
  std::string_view result;  // the output statement the row made of the line
};

struct SourceLineReport {
  std::size_t indent = 0;
  // The statement row that produced the output statement.
  StatementRow row = StatementRow::kNone;
  // The carried text that row read.
  CarriedText read = CarriedText::kNone;
  // The output statement was the suppress marker: nothing was written for it.
  bool suppressed = false;
  // What the row reports about its output statement, also when the statement
  // was suppressed (kSetDeletedRemoved; kLineDropped for a "-1" line).
  Rule statement_rule = Rule::kNone;
  // 1-based column of the first PICTURE keyword in the line after the in-line
  // rewrites (0 when the line holds none).
  std::size_t picture_column = 0;
  // The PICTURE clause could not be split; the line was left unchanged.
  bool picture_unsplit = false;
  // A shortened command keyword at the start of the statement, when the
  // converter looks for them: the words as written and in full. Both views
  // are valid only during EndSourceLine; empty when none was found.
  std::string_view abbreviation_written;
  std::string_view abbreviation_full;
  // The full keyword was written in place of the shortened one.
  bool abbreviation_expanded = false;
  // Set when the row's key ended inside a longer word; valid only during
  // EndSourceLine.
  const KeywordPrefix* keyword_prefix = nullptr;
  // The statement stands behind a tab of the indent and was passed through,
  // but would have been translated behind blanks alone (when the converter
  // looks for such lines).
  bool hidden_by_tab = false;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_RULES_SOURCE_LINE_REPORT_H_
