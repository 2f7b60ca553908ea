#include "statements/statement_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "statements/abbreviations.h"
#include "support/sinks.h"
#include "support/statement_rows.h"
#include "text/byte_scan.h"
#include "twins/statement_twins.h"

namespace prg2zarvo {
namespace {

using test_support::CollectingSink;

struct RowCase {
  const char* line;  // the source line without its indent
  const char* output;
  const char* row;  // its name (see RowName)
  LineKind kind = LineKind::kStatement;
  Rule rule = Rule::kNone;
};

TEST(StatementTable, KeywordRows) {
  const RowCase cases[] = {
      // Any case is recognised; the new keyword is upper case and the rest
      // keeps its case, blanks and comment.
      {"do while x < 10", "WHILE x < 10", "DO WHILE"},
      {"DO WHILE .NOT. EOT()", "WHILE .NOT. EOT()", "DO WHILE"},
      {"enddo && main loop", "ENDWHILE && main loop", "ENDDO"},
      {"Do Case", "SWITCH", "DO CASE"},
      {"endcase  ", "ENDSWITCH  ", "ENDCASE"},
      {"next i", "ENDFOR i", "NEXT"},
      {"CLEAR ALL", "RESET", "CLEAR ALL"},
      {"clear memory", "RESET MEMORY", "CLEAR MEMORY"},
      {"GOTO 5", "GO 5", "GOTO "},
      {"goto top", "GO top", "GOTO "},
      {"SAVE SCREEN TO buf", "SAVE SCREEN buf", "SAVE SCREEN TO"},
      {"save screen to buf", "SAVE SCREEN buf", "SAVE SCREEN TO"},
      {"SET BELL OFF", "SET BEEP OFF", "SET BELL "},
      {"SET CONSOLE ON", "SET DISPLAY ON", "SET CONSOLE "},
      {"set escape off", "SET BREAK off", "SET ESCAPE "},
      {"SET DEVICE TO PRINTER", "SET OUTPUT TO PRINTERER", "SET DEVICE TO PRINT"},
      {"set device to screen", "SET OUTPUT TO SCREEN", "SET DEVICE TO SCREEN"},
      {"SET MARGIN TO 5", "SET PRINTER LEFT MARGIN TO 5", "SET MARGIN TO"},
      {"SET PRINT ON", "SET PRINTER ON", "SET PRINT O"},
      {"SET PRINT OFF", "SET PRINTER OFF", "SET PRINT O"},
      {"SET PRINTER ON", "SET PRINTER ON", "pass-through"},
      // Keys without a trailing blank match the start of longer words.
      {"NEXTREC = 1", "ENDFORREC = 1", "NEXT"},
      {"PACKED = .T.", "*!!! Zarvo Does Not Have Any Need For PACK statment", "PACK",
       LineKind::kWarning, Rule::kPackRemoved},
      {"pack", "*!!! Zarvo Does Not Have Any Need For PACK statment", "PACK", LineKind::kWarning,
       Rule::kPackRemoved},
      {"ZAP", "*!!! Zarvo Does Not Use ZAP statment", "ZAP", LineKind::kWarning, Rule::kZapRemoved},
      // A key that ends in a blank needs that blank.
      {"SET BELL", "SET BELL", "pass-through"},
      {"GOTO", "GOTO", "pass-through"},
      {"SET ESCAPE", "SET ESCAPE", "pass-through"},
      {"SET SAFETY", "SET SAFETY", "pass-through"},
      {"SET CONSOLE", "SET CONSOLE", "pass-through"},
      {"SET DELETED", "SET DELETED", "pass-through"},
      {"GOTO\t5", "GOTO\t5", "pass-through"},
      {"SET DELETED ON", "-1", "SET DELETED ", LineKind::kStatement, Rule::kSetDeletedRemoved},
      {"SET SAFETY OFF", "", "SET SAFETY ", LineKind::kBlanked, Rule::kSetSafetyRemoved},
      {"SET SCOREBOARD OFF", "", "SET SCOREBOARD", LineKind::kBlanked, Rule::kSetScoreboardRemoved},
      {"set scoreboardx", "", "SET SCOREBOARD", LineKind::kBlanked, Rule::kSetScoreboardRemoved},
      // Whole-line tests: exact in case, blanks at the ends ignored.
      {"RESTORE SCREEN  ", "RESTORE SCREEN FROM tmp_scrn_buf", "RESTORE SCREEN (whole line)"},
      {"restore screen", "restore screen", "pass-through"},
      {"SAVE SCREEN", "SAVE SCREEN tmp_scrn_buf", "SAVE SCREEN (whole line)"},
      {"save screen", "save screen", "pass-through"},
      {"SAVE SCREEN\t", "SAVE SCREEN\t", "pass-through"},
      {"SAVE  SCREEN", "SAVE  SCREEN", "pass-through"},
      // Only the start of the line counts, and only a full keyword.
      {"x = 1 && ZAP", "x = 1 && ZAP", "pass-through"},
      {"\tZAP", "\tZAP", "pass-through"},
      {"SELE 2", "SELE 2", "pass-through"},
      {"-1", "-1", "pass-through"},
      {"", "", "pass-through"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(std::string("line: «") + c.line + "»");
    TableState state;
    CollectingSink sink;
    std::string output;
    const StatementResult result = TranslateStatement(c.line, 0, state, sink, output);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(RowName(result.row), c.row);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.rule, c.rule);
    EXPECT_TRUE(sink.TakeLines().empty());
    EXPECT_EQ(state.procedure_statement, " ");
    EXPECT_EQ(state.table_statement, " ");
    EXPECT_EQ(state.table_keyword, " ");
  }
}

// What the output stage makes of the rows' statements, and what it reports.
TEST(StatementTable, ThroughTheConverter) {
  struct Case {
    const char* source;
    std::vector<std::string> written;
    std::vector<std::string> origins;
  };
  const Case cases[] = {
      {"    SET SAFETY OFF", {"    "}, {"«SET SAFETY » blanked set-safety-removed output"}},
      {"SET SCOREBOARD OFF", {""}, {"«SET SCOREBOARD» blanked set-scoreboard-removed output"}},
      {"  SET DELETED ON", {}, {}},
      {"  RESTORE SCREEN  ",
       {"  RESTORE SCREEN FROM tmp_scrn_buf"},
       {"«RESTORE SCREEN (whole line)» statement output"}},
      {"    -1", {}, {}},
      {"-1 ", {"-1 "}, {"«pass-through» statement output"}},
      {"   DO WHILE .NOT. EOT()", {"   WHILE .NOT. EOT()"}, {"«DO WHILE» statement output"}},
      {"  \tZAP", {"  \tZAP"}, {"«pass-through» statement output"}},
      {"  PACK",
       {"  *!!! Zarvo Does Not Have Any Need For PACK statment"},
       {"«PACK» warning pack-removed output"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("source: «") + c.source + "»");
    CollectingSink sink;
    Converter converter(sink);
    converter.ConvertLine(c.source);
    EXPECT_EQ(sink.TakeLines(), c.written);
    converter.ConvertLine(c.source);
    EXPECT_EQ(sink.TakeOrigins(), c.origins);
  }
}

// A key whose last word is only the start of the line's word, beside keys
// followed by a blank, an operator, the line's end or the words they mean.
TEST(StatementTable, KeywordRunOnIntoALongerWord) {
  struct Case {
    const char* line;
    const char* word;  // empty: no run-on
    const char* key;
  };
  const Case cases[] = {
      {"SET DEVICE TO PRINTER", "PRINTER", "SET DEVICE TO PRINT"},
      {"next_char := 1", "next_char", "NEXT"},
      {"ZAPARQ( {1} )", "ZAPARQ", "ZAP"},
      {"USEREDE( x )", "USEREDE", "USE"},
      {"ENDDO_()", "ENDDO_", "ENDDO"},
      {"packcou with osfr", "packcou", "PACK"},
      {"NEXT2", "NEXT2", "NEXT"},
      {"SELECTa", "SELECTa", "SELECT"},
      {"set print one", "one", "SET PRINT O"},
      {"SET PRINT ONX", "ONX", "SET PRINT O"},
      {"SET PRINT ON", "", ""},
      {"set print off", "", ""},
      {"SET PRINT OFF && printer", "", ""},
      {"SET DEVICE TO PRINT", "", ""},
      {"NEXT i", "", ""},
      {"NEXT", "", ""},
      {"ZAP&&now", "", ""},
      {"USE+x", "", ""},
      {"ENDDO.", "", ""},
      {"GOTO TOP", "", ""},  // a key that ends in a blank
      {"USE", "", ""},       // the whole-line row
      {"x = NEXTVAL", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line: «") + c.line + "»");
    const KeywordRunOn run_on = FindKeywordRunOn(MatchStatementRow(c.line), c.line);
    EXPECT_EQ(run_on.word, c.word);
    EXPECT_EQ(run_on.key, c.key);
  }
}

// Every key, without the blank some end in, and pieces that cut keys short
// or run them on, and that the served rows look for; the generated lines
// are random mixes of these.
std::vector<std::string> Fragments() {
  std::vector<std::string> fragments = {
      "DO",      "CLOSE", "SET",   "SAVE",  "SEL",  "US",     "Z",   "END",    "SE", "MENU",
      "RESTORE", "TO",    "ALIAS", "INDEX", "INTO", "CENTER", "W/B", "GR+*/N", ",",  "&&",
      "I",       "2",     "B",     "-1",    "cust", "x",      "/",   "*",      "+"};
  for (const StatementRow* row = StatementRowsBegin(); row != StatementRowsEnd(); ++row) {
    const std::string_view key = DescribeRow(*row).key;
    if (!key.empty()) fragments.emplace_back(key.substr(0, key.find_last_not_of(' ') + 1));
  }
  return fragments;
}

const char* const kSeparators[] = {"", "", " ", " ", "  ", "\t"};

std::string GeneratedLine(const std::vector<std::string>& fragments, std::mt19937& random) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string line;
  if (pick(8) == 0) line.append(pick(3) + 1, ' ');
  if (pick(16) == 0) line.push_back('\t');
  const int pieces = pick(5);
  for (int i = 0; i < pieces; ++i) {
    line.append(fragments[static_cast<std::size_t>(pick(static_cast<int>(fragments.size())))]);
    line.append(kSeparators[pick(sizeof(kSeparators) / sizeof(kSeparators[0]))]);
  }
  for (char& c : line) {
    if (pick(6) != 0) continue;
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return line;
}

TEST(StatementTable, DispatchGivesWhatEveryRowInOrderGives) {
  std::mt19937 random(20240517);
  TableState fast_state;
  TableState plain_state;
  CollectingSink fast_sink;
  CollectingSink plain_sink;
  std::string fast_output;
  std::string plain_output;
  const std::vector<std::string> fragments = Fragments();
  std::set<StatementRow> rows_seen;
  for (int i = 0; i < 60000; ++i) {
    const std::string line = GeneratedLine(fragments, random);
    const std::size_t indent = static_cast<std::size_t>(i % 3);
    SCOPED_TRACE("line: «" + line + "»");
    const StatementResult fast =
        TranslateStatement(line, indent, fast_state, fast_sink, fast_output);
    const StatementResult plain =
        TranslateStatementRowByRow(line, indent, plain_state, plain_sink, plain_output);
    ASSERT_EQ(fast.row, plain.row);
    ASSERT_EQ(fast.kind, plain.kind);
    ASSERT_EQ(fast.rule, plain.rule);
    ASSERT_EQ(fast_output, plain_output);
    ASSERT_EQ(fast_sink.TakeLinesWithOrigins(), plain_sink.TakeLinesWithOrigins());
    ASSERT_EQ(fast_state.procedure_statement, plain_state.procedure_statement);
    ASSERT_EQ(fast_state.table_statement, plain_state.table_statement);
    ASSERT_EQ(fast_state.table_keyword, plain_state.table_keyword);
    rows_seen.insert(fast.row);
  }
  // The generated lines reach every row, so every row's test was compared.
  for (const StatementRow* row = StatementRowsBegin(); row != StatementRowsEnd(); ++row) {
    EXPECT_EQ(rows_seen.count(*row), 1u) << RowName(*row);
  }
}

// What MayBeginWithKey promises for a statement it rules out, on generated
// statements and their keywords cut to four letters or more.
TEST(StatementTable, AStatementRuledOutTakesThePassThroughRowAndIsNoAbbreviation) {
  std::mt19937 random(1988);
  std::vector<std::string> fragments = Fragments();
  for (const StatementKey* key = StatementKeysBegin(); key != StatementKeysEnd(); ++key) {
    std::string shortened;
    for (std::size_t at = 0; at < key->key.size();) {
      const std::size_t blank = std::min(key->key.find(' ', at), key->key.size());
      const std::size_t keep = std::min<std::size_t>(blank - at, 4 + random() % 2);
      shortened.append(key->key.substr(at, keep));
      if (blank < key->key.size()) shortened.push_back(' ');
      at = blank + 1;
    }
    fragments.push_back(shortened);
  }
  int ruled_out = 0;
  int let_through = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::string line = GeneratedLine(fragments, random);
    const std::string_view statement = std::string_view(line).substr(CountLeadingBlanks(line));
    if (MayBeginWithKey(statement)) {
      ++let_through;
      continue;
    }
    ++ruled_out;
    ASSERT_TRUE(IsPassThrough(MatchStatementRow(statement))) << "«" << line << "»";
    ASSERT_FALSE(FindAbbreviationKeyByKey(statement).found()) << "«" << line << "»";
  }
  EXPECT_GT(ruled_out, 10000);
  EXPECT_GT(let_through, 10000);
}

// The four-byte test that LineRuns makes in place, against MayBeginWithKey:
// each statement followed by a line end of either kind and by the bytes of
// a next line, folded as the caller folds them. It gives the same answer on
// statements of printable characters, and never rules out one that
// MayBeginWithKey lets through.
TEST(StatementTable, TheFoldedKeyStartTestGivesWhatMayBeginWithKeyGives) {
  std::mt19937 random(4096);
  std::vector<std::string> statements = {"",
                                         "U",
                                         "US",
                                         "USE",
                                         "use",
                                         "USEx",
                                         "SET",
                                         "set ",
                                         "SETX",
                                         "ZAP",
                                         "Zap!",
                                         "DO W",
                                         "do c",
                                         "DOW",
                                         "-1",
                                         "\xd3"
                                         "ET ",
                                         "s\x85t "};
  for (const StatementKey* key = StatementKeysBegin(); key != StatementKeysEnd(); ++key) {
    for (std::size_t length = 1; length <= key->key.size(); ++length) {
      statements.emplace_back(key->key.substr(0, length));
    }
  }
  const std::vector<std::string> fragments = Fragments();
  for (int i = 0; i < 20000; ++i) {
    const std::string line = GeneratedLine(fragments, random);
    statements.push_back(line.substr(CountLeadingBlanks(line)));
  }
  const auto folded_four = [](const std::string& bytes) {
    std::uint32_t four = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      four |= std::uint32_t{static_cast<unsigned char>(bytes[b] | 0x20)} << (8 * b);
    }
    return four;
  };
  for (const std::string& statement : statements) {
    for (const char* behind : {"\r\nSET ", "\nUSE\n", "\r\n\r\n"}) {
      SCOPED_TRACE("«" + statement + "»");
      ASSERT_EQ(MayBeginWithKeyStartFolded(folded_four(statement + behind)),
                MayBeginWithKey(statement));
    }
  }
  // A byte that the fold joins to a key start's blank lets a statement
  // through that MayBeginWithKey rules out.
  const std::string nul_for_blank("SET\0x", 5);
  EXPECT_FALSE(MayBeginWithKey(nul_for_blank));
  EXPECT_TRUE(MayBeginWithKeyStartFolded(folded_four(nul_for_blank)));
}

}  // namespace
}  // namespace prg2zarvo
