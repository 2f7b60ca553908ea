// The converter sends a line that no stage changes straight to the sink. On
// generated lines it must give exactly what every stage run in turn gives:
// the same lines with the same origins, the same report, the same carried
// texts, in each of the three ways of treating shortened keywords.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/converter.h"
#include "rewrite/inline_rewrites.h"
#include "rewrite/picture.h"
#include "statements/abbreviations.h"
#include "statements/statement_table.h"
#include "support/sinks.h"
#include "support/statement_rows.h"
#include "twins/statement_twins.h"

namespace prg2zarvo {
namespace {

using test_support::RecordingSink;

// Every stage in turn, with the statement table tried row by row.
void ConvertPlainly(std::string_view source_line, Abbreviations mode, TableState& state,
                    OutputSink& sink) {
  // The rewrites change the text in place, so they work on a copy.
  std::string line(source_line);
  ApplyInlineRewrites(line);
  // This stage may write a warning to the sink, so it has to run before the statement stage writes
  // its own lines ahead.
  const PictureResult picture = TranslatePicture(line, sink);
  // The statement is a view into line, which must stay unchanged from here on.
  std::string_view statement = line;
  const std::size_t indent = TakeIndent(statement);
  std::string output;
  StatementResult result = TranslateStatementRowByRow(statement, indent, state, sink, output);
  Abbreviation abbreviation;
  std::string expanded;
  // Shortened keywords are looked for only when no row has changed the statement. With kIgnore the
  // search is skipped and the report names no abbreviation.
  if (mode != Abbreviations::kIgnore && IsPassThrough(result.row)) {
    abbreviation = FindAbbreviation(statement);
    if (abbreviation.found() && mode == Abbreviations::kExpand) {
      expanded = ExpandAbbreviation(statement, abbreviation);
      // The table is tried again on the full spelling, and this second result replaces the first,
      // so the row and rule reported are those of the expanded statement.
      result = TranslateStatementRowByRow(expanded, indent, state, sink, output);
    }
  }
  SourceLineReport report;
  report.indent = indent;
  report.row = result.row;
  report.read = result.read;
  report.picture_column = picture.column;
  report.picture_unsplit = picture.unsplit;
  report.statement_rule = result.rule;
  if (abbreviation.found()) {
    // Cut from the statement as it was written, not from the expanded text. kReport and kExpand
    // both fill this in; only the flag below tells them apart.
    report.abbreviation_written = statement.substr(0, abbreviation.length);
    report.abbreviation_full = abbreviation.full;
    report.abbreviation_expanded = mode == Abbreviations::kExpand;
  }
  // A suppressed statement writes no line of its own, but warnings already sent to the sink stay
  // there.
  if (output == kSuppressMarker) {
    report.suppressed = true;
    // A rule named by the row itself is kept; the general one only fills the gap.
    if (report.statement_rule == Rule::kNone) report.statement_rule = Rule::kLineDropped;
  } else {
    sink.WriteOutputLine(indent, output,
                         LineOrigin::OutputStatement(result.row, result.kind, result.rule));
  }
  // The report closes each source line, dropped or not, after all its output.
  sink.EndSourceLine(report);
}

// Pieces that make a stage act or nearly act: keywords whole and shortened,
// call keys, PICTURE clauses, the suppress marker, blanks and tabs.
const char* const kPieces[] = {"SET PROCEDURE TO lib",
                               "CLOSE PROCEDURE",
                               "USE",
                               "USE stock",
                               "SELECT 2",
                               "SELECT cust",
                               "SELE",
                               "SELE 2",
                               "REST SCRE",
                               "CLOS DATA",
                               "SET COLO TO W/N",
                               "SET COLOR TO W/N",
                               "DO WHILE",
                               "ENDD",
                               "ENDDO",
                               "PACK",
                               "ZAP",
                               "-1",
                               "-1 ",
                               "@ 2,3 SAY x",
                               "PICTURE \"999\"",
                               "PICTURE '@!'",
                               "PICT",
                               "picture",
                               "EOF()",
                               "IIF(",
                               "LASTKEY() = 27",
                               "REPLICATE('-', 3)",
                               "SPACE( 4)",
                               "STUFF(",
                               "RESTORE FROM m ADDITIVE",
                               "TRIM(name)",
                               "v",
                               "(",
                               ")",
                               "* note",
                               "&& x",
                               "x = 1",
                               " ",
                               "  ",
                               "\t",
                               "\x84",
                               ""};

// One line in three or so gets 1 to 6 blanks in front, then come 0 to 3 pieces, each followed by a
// blank about half the time. Without the blank, pieces run together, as USE and v into USEv, which
// tests where keywords end.
std::string GeneratedLine(std::mt19937& random) {
  // The standard fixes the numbers mt19937 gives for a seed but not what its distributions make of
  // them, so a plain remainder keeps the lines the same with every library.
  auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::string line;
  if (pick(3) == 0) line.append(pick(6) + 1, ' ');
  for (std::size_t i = pick(4); i > 0; --i) {
    line.append(kPieces[pick(sizeof(kPieces) / sizeof(kPieces[0]))]);
    if (pick(2) == 0) line.push_back(' ');
  }
  for (char& c : line) {
    // The draw comes first in the condition and so is made for each character. Testing for a
    // capital first would shift the sequence and change the lines that follow.
    if (pick(5) == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return line;
}

TEST(QuickPath, GivesWhatEveryStageInTurnGives) {
  for (Abbreviations mode :
       {Abbreviations::kIgnore, Abbreviations::kReport, Abbreviations::kExpand}) {
    // Seeding anew for each mode gives all three the same 40000 lines.
    std::mt19937 random(20261222);
    RecordingSink quick_sink;
    RecordingSink plain_sink;
    // One converter and one plain state serve the whole run of a mode, so what a line leaves
    // behind acts on the lines after it on both sides.
    Converter converter(quick_sink, ConverterOptions{mode});
    TableState plain_state;
    for (int i = 0; i < 40000; ++i) {
      const std::string line = GeneratedLine(random);
      SCOPED_TRACE("line «" + line + "»");
      converter.ConvertLine(line);
      ConvertPlainly(line, mode, plain_state, plain_sink);
      // ASSERT stops at the first line that differs; after that the two states may have parted and
      // later differences would mean little.
      ASSERT_EQ(quick_sink.TakeAll(), plain_sink.TakeAll());
      // A wrong carried text might not show in the output until some later line uses it, so the
      // states are compared after every line.
      ASSERT_EQ(converter.state().procedure_statement, plain_state.procedure_statement);
      ASSERT_EQ(converter.state().table_statement, plain_state.table_statement);
      ASSERT_EQ(converter.state().table_keyword, plain_state.table_keyword);
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
