/*
 * Turns one source line into its output statement by finding the first table row whose test the
 * line passes and running that row's action. Matching depends on the line alone, so a caller may
 * match first, look at the row and perform it later, or do both in one call. Simple actions are
 * carried out here, while the others go to the colour, compound and tracking functions, some of
 * which read or change the caller's TableState. Lines that belong ahead of the statement reach the
 * sink during the action; the statement itself is only handed back through `output_statement`.
 */
#include "statements/statement_table.h"

#include <array>
#include <cstdint>

#include "statements/colour.h"
#include "statements/compound.h"
#include "statements/lines_ahead.h"
#include "statements/row_dispatch.h"
#include "statements/table_rows.h"
#include "statements/tracking.h"
#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

using table_rows::IndexOf;
using table_rows::kPassThroughIndex;
using table_rows::kRowCount;
using table_rows::kRows;
using table_rows::MatchingRowIndex;
using table_rows::Row;
using table_rows::RowAction;
using table_rows::RowAt;
using table_rows::TextReadBy;
using table_rows::TextSetBy;
using table_rows::UpperPrefix;

OutputKind Perform(const Row& row, StatementRow id, std::string_view line, std::size_t indent,
                   TableState& state, OutputSink& sink, std::string& output_statement) {
  const LinesAhead ahead(sink, indent, id);
  switch (row.action) {
    // `line` must have passed this row's test: the cut goes by the old key's length without
    // comparing again, and substr throws if the line is shorter than that.
    case RowAction::kReplace:
      // The old key lies at the start of the line: the replacement, then
      // everything behind the key as written.
      output_statement.assign(row.text).append(line.substr(row.old_key.size()));
      return {row.kind, row.rule};
    case RowAction::kFixedText:
      output_statement.assign(row.text);
      return {row.kind, row.rule};
    case RowAction::kPassThrough:
      output_statement.assign(line);
      return {};
    case RowAction::kCloseDatabases:
      return CloseDatabases(line, ahead, output_statement);
    case RowAction::kCloseProcedure:
      return CloseProcedure(state, ahead, output_statement);
    case RowAction::kOpenProcedure:
      return OpenProcedure(line, state, output_statement);
    case RowAction::kMenuTo:
      return MenuTo(line, ahead, output_statement);
    case RowAction::kSelectArea:
      return SelectArea(line, state, output_statement);
    case RowAction::kSelectNamed:
      return SelectNamed(line, state, output_statement);
    case RowAction::kSetMessage:
      return SetMessage(line, output_statement);
    case RowAction::kSetRelation:
      return SetRelation(line, ahead, output_statement);
    case RowAction::kTranslateColour:
      return TranslateColour(line, output_statement);
    case RowAction::kCloseTable:
      return CloseTable(state, ahead, output_statement);
    case RowAction::kOpenTable:
      return OpenTable(line, state, output_statement);
  }
  // Reached only with an action value that none of the cases names; the line is then kept as
  // written.
  output_statement.assign(line);
  return {};
}

StatementResult PerformRow(std::size_t index, std::string_view line, std::size_t indent,
                           TableState& state, OutputSink& sink, std::string& output_statement) {
  const Row& row = kRows[index];
  const StatementRow id = RowAt(index);
  const OutputKind kind = Perform(row, id, line, indent, state, sink, output_statement);
  // The text read and set is told from the action alone, whatever the line held.
  return {id, kind.kind, kind.rule, TextReadBy(row.action), TextSetBy(row.action)};
}

constexpr std::array<StatementRow, kRowCount> EveryRow() {
  std::array<StatementRow, kRowCount> rows{};
  for (std::size_t i = 0; i < kRowCount; ++i) rows[i] = RowAt(i);
  return rows;
}

// Static storage behind the pointers of StatementRowsBegin and StatementRowsEnd, in table order,
// so they stay valid for the whole run.
constexpr std::array<StatementRow, kRowCount> kEveryRow = EveryRow();

}  // namespace

const StatementRow kPassThroughRow = RowAt(kPassThroughIndex);

StatementRow MatchStatementRow(std::string_view line) { return RowAt(MatchingRowIndex(line)); }

// `row` has to come from matching this same `line`, since the row's test is not repeated here.
StatementResult PerformStatementRow(StatementRow row, std::string_view line, std::size_t indent,
                                    TableState& state, OutputSink& sink,
                                    std::string& output_statement) {
  return PerformRow(IndexOf(row), line, indent, state, sink, output_statement);
}

// Gives the replacement and the rest of the line as separate pieces, without building a string or
// needing state or a sink. A row with any other action yields the default result.
ReplacedStatement ReplaceStatementKey(StatementRow row, std::string_view line) {
  const Row& replacing = kRows[IndexOf(row)];
  if (replacing.action != RowAction::kReplace) return {};
  // As Perform makes it.
  return {true,
          replacing.text,
          line.substr(replacing.old_key.size()),
          {row, replacing.kind, replacing.rule, TextReadBy(replacing.action),
           TextSetBy(replacing.action)}};
}

// Reports a matched key whose last word goes on in the line, as when SET COLOR TO is followed
// directly by a letter. Only the two tests named here are considered; other rows give an empty
// result.
KeywordRunOn FindKeywordRunOn(StatementRow row, std::string_view line) {
  const Row& matched = kRows[IndexOf(row)];
  if (matched.test != RowTest::kLeadingKeyword && matched.test != RowTest::kOneCharacterSelect) {
    return {};
  }
  const std::string_view key = matched.key;
  // A key ending in a blank already closes its last word. The size check must come before the
  // index, which would otherwise read past a line that ends with the key.
  if (key.back() == ' ' || line.size() <= key.size() || !ContinuesWord(line[key.size()])) {
    return {};
  }
  // With the key "SET COLOR TO" the last blank is at 9, so the word starts at 10: two characters
  // from the key plus those that continue it. A key without a blank starts at 0.
  const std::size_t blank = key.rfind(' ');
  const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
  const std::string_view word =
      line.substr(start, key.size() - start + WordLength(line.substr(key.size())));
  // Words listed here, parted by blanks, are accepted as they stand and not reported.
  std::string_view meant = matched.meant_words;
  while (!meant.empty()) {
    const std::size_t end = std::min(meant.find(' '), meant.size());
    const std::string_view whole = meant.substr(0, end);
    // Equal sizes are required because StartsWith alone would also accept a longer word.
    if (word.size() == whole.size() && UpperPrefix(word).StartsWith(whole)) return {};
    // The last word has no blank behind it, so the step is capped at what remains.
    meant.remove_prefix(std::min(end + 1, meant.size()));
  }
  return {word, key};
}

RowDescription DescribeRow(StatementRow row) {
  const Row& described = kRows[IndexOf(row)];
  return {described.key, described.test};
}

const StatementRow* StatementRowsBegin() { return kEveryRow.data(); }
const StatementRow* StatementRowsEnd() { return kEveryRow.data() + kEveryRow.size(); }

StatementResult TranslateStatement(std::string_view line, std::size_t indent, TableState& state,
                                   OutputSink& sink, std::string& output_statement) {
  return PerformRow(MatchingRowIndex(line), line, indent, state, sink, output_statement);
}

}  // namespace prg2zarvo
