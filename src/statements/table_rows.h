// The statement table's rows, in the order they are tried: what each tests
// a line for and what it does with it, and the tests themselves. Internal to
// the statement table: statement_table.cc performs the rows, row_dispatch.cc
// finds a line's row among them fast.
#ifndef PRG2ZARVO_STATEMENTS_TABLE_ROWS_H_
#define PRG2ZARVO_STATEMENTS_TABLE_ROWS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rules/rule.h"
#include "rules/source_line_report.h"
#include "statements/statement_table.h"
#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {
namespace table_rows {

enum class RowAction : std::uint8_t {
  kReplace,    // `text` in place of the first `old_key`, the rest of the line kept
  kFixedText,  // `text` in place of the whole line
  kPassThrough,
  kCloseDatabases,
  kCloseProcedure,
  kOpenProcedure,
  kMenuTo,
  kSelectArea,
  kSelectNamed,
  kSetMessage,
  kSetRelation,
  kTranslateColour,
  kCloseTable,
  kOpenTable,
};

// The carried text an action reads. The actions that set one set it from
// their own line alone.
constexpr CarriedText TextReadBy(RowAction action) {
  switch (action) {
    case RowAction::kCloseProcedure:
      return CarriedText::kProcedureStatement;
    case RowAction::kCloseTable:
      return CarriedText::kTableStatement;
    case RowAction::kReplace:
    case RowAction::kFixedText:
    case RowAction::kPassThrough:
    case RowAction::kCloseDatabases:
    case RowAction::kOpenProcedure:
    case RowAction::kMenuTo:
    case RowAction::kSelectArea:
    case RowAction::kSelectNamed:
    case RowAction::kSetMessage:
    case RowAction::kSetRelation:
    case RowAction::kTranslateColour:
    case RowAction::kOpenTable:
      break;
  }
  return CarriedText::kNone;
}

// The carried text an action sets. Each sets it from its own line alone and
// reads no other, so the texts after the line depend on nothing else.
constexpr CarriedText TextSetBy(RowAction action) {
  switch (action) {
    case RowAction::kOpenProcedure:
      return CarriedText::kProcedureStatement;
    case RowAction::kSelectArea:
    case RowAction::kSelectNamed:
    case RowAction::kOpenTable:
      return CarriedText::kTableStatement;
    case RowAction::kReplace:
    case RowAction::kFixedText:
    case RowAction::kPassThrough:
    case RowAction::kCloseDatabases:
    case RowAction::kCloseProcedure:
    case RowAction::kMenuTo:
    case RowAction::kSetMessage:
    case RowAction::kSetRelation:
    case RowAction::kTranslateColour:
    case RowAction::kCloseTable:
      break;
  }
  return CarriedText::kNone;
}

struct Row {
  RowTest test;
  std::string_view key;
  RowAction action;
  std::string_view old_key = {};
  std::string_view text = {};
  LineKind kind = LineKind::kStatement;
  Rule rule = Rule::kNone;
  // The words, blank-separated, that the key's last word is meant to begin
  // ("SET PRINT O" is ON and OFF): a line holding one of them whole is not a
  // keyword run on into a longer word.
  std::string_view meant_words = {};
};

using T = RowTest;
using A = RowAction;

// The rows that test a key, in the order they are tried. A key that ends in
// a blank matches only where that blank follows the keyword.
// clang-format off
inline constexpr Row kKeyedRows[] = {
    {T::kLeadingKeyword, "DO WHILE", A::kReplace, "DO WHILE", "WHILE"},
    {T::kLeadingKeyword, "ENDDO", A::kReplace, "ENDDO", "ENDWHILE"},
    {T::kLeadingKeyword, "DO CASE", A::kReplace, "DO CASE", "SWITCH"},
    {T::kLeadingKeyword, "ENDCASE", A::kReplace, "ENDCASE", "ENDSWITCH"},
    {T::kLeadingKeyword, "NEXT", A::kReplace, "NEXT", "ENDFOR"},
    {T::kLeadingKeyword, "CLEAR ALL", A::kReplace, "CLEAR ALL", "RESET"},
    {T::kLeadingKeyword, "CLEAR MEMORY", A::kReplace, "CLEAR MEMORY", "RESET MEMORY"},
    {T::kLeadingKeyword, "CLOSE DATABASES", A::kCloseDatabases},
    {T::kLeadingKeyword, "CLOSE PROCEDURE", A::kCloseProcedure},
    {T::kLeadingKeyword, "SET PROCEDURE TO ", A::kOpenProcedure},
    {T::kLeadingKeyword, "GOTO ", A::kReplace, "GOTO ", "GO "},
    {T::kLeadingKeyword, "MENU TO ", A::kMenuTo},
    {T::kLeadingKeyword, "PACK", A::kFixedText, {},
     "*!!! Zarvo Does Not Have Any Need For PACK statment",
     LineKind::kWarning, Rule::kPackRemoved},
    {T::kWholeLine, "RESTORE SCREEN", A::kFixedText, {}, "RESTORE SCREEN FROM tmp_scrn_buf"},
    {T::kWholeLine, "SAVE SCREEN", A::kFixedText, {}, "SAVE SCREEN tmp_scrn_buf"},
    {T::kLeadingKeyword, "SAVE SCREEN TO", A::kReplace, "SAVE SCREEN TO", "SAVE SCREEN"},
    {T::kOneCharacterSelect, "SELECT", A::kSelectArea},
    {T::kLeadingKeyword, "SELECT", A::kSelectNamed},
    {T::kLeadingKeyword, "SET BELL ", A::kReplace, "SET BELL ", "SET BEEP "},
    {T::kLeadingKeyword, "SET CONSOLE ", A::kReplace, "SET CONSOLE ", "SET DISPLAY "},
    // The suppress marker: the converter writes nothing for the line.
    {T::kLeadingKeyword, "SET DELETED ", A::kFixedText, {}, "-1",
     LineKind::kStatement, Rule::kSetDeletedRemoved},
    {T::kLeadingKeyword, "SET ESCAPE ", A::kReplace, "SET ESCAPE", "SET BREAK"},
    {T::kLeadingKeyword, "SET DEVICE TO PRINT", A::kReplace,
     "SET DEVICE TO PRINT", "SET OUTPUT TO PRINTER"},
    {T::kLeadingKeyword, "SET DEVICE TO SCREEN", A::kReplace,
     "SET DEVICE TO SCREEN", "SET OUTPUT TO SCREEN"},
    {T::kLeadingKeyword, "SET MARGIN TO", A::kReplace,
     "SET MARGIN TO", "SET PRINTER LEFT MARGIN TO"},
    {T::kLeadingKeyword, "SET MESSAGE TO ", A::kSetMessage},
    {T::kLeadingKeyword, "SET PRINT O", A::kReplace, "SET PRINT O", "SET PRINTER O",
     LineKind::kStatement, Rule::kNone, "ON OFF"},
    {T::kLeadingKeyword, "SET RELATION TO", A::kSetRelation},
    // The empty text: only the indent's blanks are written.
    {T::kLeadingKeyword, "SET SAFETY ", A::kFixedText, {}, "",
     LineKind::kBlanked, Rule::kSetSafetyRemoved},
    {T::kLeadingKeyword, "SET SCOREBOARD", A::kFixedText, {}, "",
     LineKind::kBlanked, Rule::kSetScoreboardRemoved},
    {T::kLeadingKeyword, "SET COLOR TO", A::kTranslateColour},
    {T::kWholeLine, "USE", A::kCloseTable},
    {T::kLeadingKeyword, "USE", A::kOpenTable},
    {T::kLeadingKeyword, "ZAP", A::kFixedText, {}, "*!!! Zarvo Does Not Use ZAP statment",
     LineKind::kWarning, Rule::kZapRemoved},
};
// clang-format on

constexpr std::size_t kKeyedRowCount = sizeof(kKeyedRows) / sizeof(kKeyedRows[0]);
constexpr std::size_t kRowCount = kKeyedRowCount + 1;
// A StatementRow holds a row's place, counted from 1, in one byte, and so
// do the dispatch lists of row_dispatch.cc.
static_assert(kRowCount < 256, "a row's place fits in one byte");

constexpr bool EveryKeyedRowHasAKey() {
  for (const Row& row : kKeyedRows) {
    if (row.key.empty() || row.test == RowTest::kAlways) return false;
  }
  return true;
}
static_assert(EveryKeyedRowHasAKey(), "the pass-through row comes only after the keyed rows");

// The keyed rows followed by the one that takes every line.
constexpr std::array<Row, kRowCount> AllRows() {
  std::array<Row, kRowCount> rows{};
  for (std::size_t i = 0; i < kKeyedRowCount; ++i) rows[i] = kKeyedRows[i];
  rows[kKeyedRowCount] = {RowTest::kAlways, {}, RowAction::kPassThrough};
  return rows;
}

inline constexpr std::array<Row, kRowCount> kRows = AllRows();
constexpr std::size_t kPassThroughIndex = kKeyedRowCount;

constexpr StatementRow RowAt(std::size_t index) { return static_cast<StatementRow>(index + 1); }
constexpr std::size_t IndexOf(StatementRow row) { return static_cast<std::size_t>(row) - 1; }

// The start of a line, upper-cased one character at a time as a key is
// compared with it: most keys tried differ from the line within a character
// or two, so upper-casing the whole prefix first cost more than the tests.
struct UpperPrefix {
  std::string_view line;
  // The first characters already known to match any key tested.
  std::size_t known = 0;

  explicit UpperPrefix(std::string_view text, std::size_t known_to_match = 0)
      : line(text), known(known_to_match) {}
  bool StartsWith(std::string_view key) const {
    if (key.size() > line.size()) return false;
    for (std::size_t i = known; i < key.size(); ++i) {
      if (UpperChar(line[i]) != key[i]) return false;
    }
    return true;
  }
};

inline bool RowMatches(const Row& row, std::string_view line, const UpperPrefix& upper) {
  switch (row.test) {
    case RowTest::kLeadingKeyword:
      return upper.StartsWith(row.key);
    case RowTest::kWholeLine:
      return Trim(line) == row.key;
    case RowTest::kOneCharacterSelect:
      // The key stands at the start, so what follows its first occurrence is
      // everything behind its length.
      return upper.StartsWith(row.key) && Trim(line.substr(row.key.size())).size() == 1;
    case RowTest::kAlways:
      return true;
  }
  return false;
}

}  // namespace table_rows
}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_TABLE_ROWS_H_
