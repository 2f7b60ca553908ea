/*
 * Walks the statement rows and the abbreviation keys from first to last, so the earliest match in
 * table order wins. The chosen row goes to PerformStatementRow, which does the translating; only
 * the choice is made here.
 */
#include "twins/statement_twins.h"

#include "text/text.h"
#include "twins/byte_scan_twins.h"

namespace prg2zarvo {
namespace {

// A row's test written out plainly.
bool RowMatchesPlainly(const RowDescription& row, std::string_view line) {
  switch (row.test) {
    case RowTest::kLeadingKeyword:
      return FindUpperPlainly(line, row.key) == 1;
    case RowTest::kWholeLine:
      // Unlike the keyword tests, this compares the line without upper-casing it.
      return TrimRight(TrimLeft(line)) == row.key;
    case RowTest::kOneCharacterSelect:
      return FindUpperPlainly(line, row.key) == 1 &&
             TrimRight(TrimLeft(After(line, row.key))).size() == 1;
    case RowTest::kAlways:
      return true;
  }
  return false;
}

}  // namespace

StatementResult TranslateStatementRowByRow(std::string_view line, std::size_t indent,
                                           TableState& state, OutputSink& sink,
                                           std::string& output_statement) {
  for (const StatementRow* row = StatementRowsBegin(); row != StatementRowsEnd(); ++row) {
    if (RowMatchesPlainly(DescribeRow(*row), line)) {
      return PerformStatementRow(*row, line, indent, state, sink, output_statement);
    }
  }
  // A line that no row matches still gets a result, through the pass-through row.
  return PerformStatementRow(kPassThroughRow, line, indent, state, sink, output_statement);
}

Abbreviation FindAbbreviationKeyByKey(std::string_view line) {
  Abbreviation abbreviation;
  for (const StatementKey* key = StatementKeysBegin(); key != StatementKeysEnd(); ++key) {
    if (MatchShortenedKey(line, key->key, abbreviation)) return abbreviation;
  }
  // A fresh value, so that nothing a failed attempt left in `abbreviation` is returned.
  return Abbreviation{};
}

}  // namespace prg2zarvo
