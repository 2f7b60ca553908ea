#include "statements/abbreviations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "statements/statement_table.h"
#include "support/sinks.h"
#include "twins/statement_twins.h"

namespace prg2zarvo {
namespace {

using test_support::CollectingSink;

struct Shortened {
  const char* line;
  const char* written;         // the keyword words as the line writes them
  const char* full;            // the same words in full
  const char* full_form_line;  // the line written with the full keyword
};

// Every key that has a word of five letters or more, cut down.
const Shortened kShortened[] = {
    {"DO WHIL x < 3", "DO WHIL", "DO WHILE", "DO WHILE x < 3"},
    {"ENDD", "ENDD", "ENDDO", "ENDDO"},
    {"endc && end of menu", "endc", "ENDCASE", "ENDCASE && end of menu"},
    {"CLEA ALL", "CLEA ALL", "CLEAR ALL", "CLEAR ALL"},
    {"Clea Memo", "Clea Memo", "CLEAR MEMORY", "CLEAR MEMORY"},
    {"CLOS DATA", "CLOS DATA", "CLOSE DATABASES", "CLOSE DATABASES"},
    {"CLOS PROC", "CLOS PROC", "CLOSE PROCEDURE", "CLOSE PROCEDURE"},
    {"SET PROC TO lib", "SET PROC TO", "SET PROCEDURE TO", "SET PROCEDURE TO lib"},
    {"REST SCRE", "REST SCRE", "RESTORE SCREEN", "RESTORE SCREEN"},
    {"SAVE SCRE", "SAVE SCRE", "SAVE SCREEN", "SAVE SCREEN"},
    {"SAVE SCRE TO buf", "SAVE SCRE", "SAVE SCREEN", "SAVE SCREEN TO buf"},
    {"SELE 2", "SELE", "SELECT", "SELECT 2"},
    {"sele cust", "sele", "SELECT", "SELECT cust"},
    {"SELEC(3)", "SELEC", "SELECT", "SELECT(3)"},
    {"SET CONS ON", "SET CONS", "SET CONSOLE", "SET CONSOLE ON"},
    {"SET DELE ON", "SET DELE", "SET DELETED", "SET DELETED ON"},
    {"set esca off", "set esca", "SET ESCAPE", "SET ESCAPE off"},
    {"SET DEVI TO PRIN", "SET DEVI TO PRIN", "SET DEVICE TO PRINT", "SET DEVICE TO PRINT"},
    {"SET DEVI TO PRINTER", "SET DEVI TO PRINTER", "SET DEVICE TO PRINTER",
     "SET DEVICE TO PRINTER"},
    {"SET DEVI TO SCRE", "SET DEVI TO SCRE", "SET DEVICE TO SCREEN", "SET DEVICE TO SCREEN"},
    {"SET MARG TO 5", "SET MARG TO", "SET MARGIN TO", "SET MARGIN TO 5"},
    {"SET MESS TO 24 center", "SET MESS TO", "SET MESSAGE TO", "SET MESSAGE TO 24 center"},
    {"SET PRIN ON", "SET PRIN ON", "SET PRINT ON", "SET PRINT ON"},
    {"SET RELA TO custno INTO cust", "SET RELA TO", "SET RELATION TO",
     "SET RELATION TO custno INTO cust"},
    {"SET SAFE OFF", "SET SAFE", "SET SAFETY", "SET SAFETY OFF"},
    {"SET SCOR OFF", "SET SCOR", "SET SCOREBOARD", "SET SCOREBOARD OFF"},
    {"SET COLO TO W/B", "SET COLO TO", "SET COLOR TO", "SET COLOR TO W/B"},
};

TEST(Abbreviations, ShortenedKeysAreFound) {
  for (const Shortened& c : kShortened) {
    SCOPED_TRACE(c.line);
    const Abbreviation found = FindAbbreviation(c.line);
    ASSERT_TRUE(found.found());
    EXPECT_EQ(std::string(c.line).substr(0, found.length), c.written);
    EXPECT_EQ(found.full, c.full);
  }
}

TEST(Abbreviations, NearMissesAreNotAbbreviations) {
  const char* const kNearMisses[] = {
      "SEL 2",               // three letters
      "END",                 // three letters
      "ENDDATE = x",         // a name that begins with the letters
      "SELECTED = .T.",      // the full key starting a longer name
      "\tSELE 2",            // a tab before the word
      "SET COLOUR TO W/B",   // a longer, different word
      "CLEARS ALL",          // a longer, different word
      "SELE2 = 1",           // a digit continues the word
      "SELE_X = 1",          // so does an underscore
      "CLEA",                // CLEAR alone is no key of the table
      "DO  WHIL x",          // the key has one blank between its words
      "SET DELE",            // SET DELETED needs a blank behind it
      "REST SCRE FROM buf",  // RESTORE SCREEN must stand alone on its line
      "GOT 5",               // a four-letter word must stand whole
      "NEX i",
      "SET COLO",  // SET COLOR TO is cut short of its TO
      "? SELE",    // not at the start
      "",
  };
  for (const char* line : kNearMisses) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(FindAbbreviation(line).found());
  }
}

std::vector<std::string> Convert(const std::vector<std::string>& lines, Abbreviations mode,
                                 std::vector<SourceLineReport>* reports = nullptr) {
  struct Sink : CollectingSink {
    std::vector<SourceLineReport>* reports;
    std::vector<std::string> written;
    std::vector<std::string> full;
    void EndSourceLine(const SourceLineReport& report) override {
      if (reports != nullptr) reports->push_back(report);
      written.emplace_back(report.abbreviation_written);
      full.emplace_back(report.abbreviation_full);
    }
  } sink;
  sink.reports = reports;
  ConverterOptions options;
  options.abbreviations = mode;
  Converter converter(sink, options);
  for (const std::string& line : lines) converter.ConvertLine(line);
  return sink.TakeLines();
}

// Expanded, a shortened line gives exactly what its full form gives, with the
// state carried to the next line too (a bare USE closes what was opened).
TEST(Abbreviations, ExpansionGivesTheFullFormsOutput) {
  for (const Shortened& c : kShortened) {
    SCOPED_TRACE(c.line);
    const std::string indented = std::string("   ") + c.line;
    const std::string full_indented = std::string("   ") + c.full_form_line;
    EXPECT_EQ(Convert({indented, "USE", "CLOSE PROCEDURE"}, Abbreviations::kExpand),
              Convert({full_indented, "USE", "CLOSE PROCEDURE"}, Abbreviations::kIgnore));
  }
}

TEST(Abbreviations, ReportingLeavesTheLineAsItIs) {
  std::vector<SourceLineReport> reports;
  EXPECT_EQ(Convert({"  SELE 2", "ENDDATE = 1"}, Abbreviations::kReport, &reports),
            (std::vector<std::string>{"  SELE 2", "ENDDATE = 1"}));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FALSE(reports[0].abbreviation_expanded);
  EXPECT_EQ(reports[1].abbreviation_written, "");
  // Off by default, as in the interactive run.
  reports.clear();
  EXPECT_EQ(Convert({"SELE 2"}, Abbreviations::kIgnore, &reports),
            (std::vector<std::string>{"SELE 2"}));
  EXPECT_EQ(reports[0].abbreviation_written, "");
}

TEST(Abbreviations, ReportNamesWrittenAndFullWords) {
  struct Sink : OutputSink {
    std::string seen;
    void WriteOutputLine(std::size_t, std::string_view, const LineOrigin&) override {}
    void EndSourceLine(const SourceLineReport& report) override {
      seen.append(report.abbreviation_written).append("|").append(report.abbreviation_full);
      seen.append(report.abbreviation_expanded ? "|expanded;" : "|kept;");
    }
  } sink;
  ConverterOptions options;
  options.abbreviations = Abbreviations::kExpand;
  Converter converter(sink, options);
  converter.ConvertLine("    rest scre");
  converter.ConvertLine("x = 1");
  EXPECT_EQ(sink.seen, "rest scre|RESTORE SCREEN|expanded;||kept;");
}

TEST(Abbreviations, ShortcutsFindWhatTryingEveryKeyFinds) {
  // Words of the keys whole and cut at every length, other words, and the
  // characters that end or continue a word.
  std::vector<std::string> pieces = {"x", "_1", "2", "(", ".T.", "&&", "ON", "OFF", "Zz"};
  for (const StatementKey* key = StatementKeysBegin(); key != StatementKeysEnd(); ++key) {
    std::string_view words = key->key;
    while (!words.empty()) {
      const std::string_view word = words.substr(0, words.find(' '));
      for (std::size_t n = 1; n <= word.size(); ++n) pieces.emplace_back(word.substr(0, n));
      pieces.emplace_back(std::string(word) + "S");
      words.remove_prefix(std::min(words.size(), word.size() + 1));
    }
  }
  const char* const kSeparators[] = {" ", " ", " ", "", "  ", "\t"};
  std::mt19937 random(20261222);
  auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  int found = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string line;
    for (std::size_t k = 1 + pick(4); k > 0; --k) {
      for (char c : pieces[pick(pieces.size())]) {
        line.push_back(pick(3) == 0 && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
      }
      line.append(kSeparators[pick(sizeof(kSeparators) / sizeof(kSeparators[0]))]);
    }
    SCOPED_TRACE("line «" + line + "»");
    const Abbreviation quick = FindAbbreviation(line);
    const Abbreviation plain = FindAbbreviationKeyByKey(line);
    ASSERT_EQ(quick.length, plain.length);
    ASSERT_EQ(quick.full, plain.full);
    if (quick.found()) ++found;
  }
  // Enough of the lines hold a shortened keyword for the comparison to mean
  // something.
  EXPECT_GT(found, 1000);
}

}  // namespace
}  // namespace prg2zarvo
