#include "convert/line_memo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "convert/line_writer.h"
#include "platform/byte_stream.h"
#include "statements/statement_table.h"
#include "support/sinks.h"
#include "support/statement_rows.h"

namespace prg2zarvo {
namespace {

using test_support::DescribeOrigin;

// Every call a converter makes on its sink, as text, with the texts the
// report's views show during EndSourceLine.
class CallSink : public OutputSink {
 public:
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    calls_.push_back("line " + std::to_string(blank_count) + " «" + std::string(text) + "» " +
                     DescribeOrigin(origin));
  }
  void EndSourceLine(const SourceLineReport& report) override {
    std::string text =
        "end indent " + std::to_string(report.indent) + " row " + RowName(report.row) + " read " +
        std::to_string(static_cast<int>(report.read)) + " rule " +
        std::string(RuleId(report.statement_rule)) + " picture " +
        std::to_string(report.picture_column) + (report.picture_unsplit ? " unsplit" : "") +
        (report.suppressed ? " suppressed" : "") + " abbreviation «" +
        std::string(report.abbreviation_written) + "» «" + std::string(report.abbreviation_full) +
        "»" + (report.abbreviation_expanded ? " expanded" : "");
    if (report.keyword_prefix != nullptr) {
      text += " prefix «" + std::string(report.keyword_prefix->word) + "» «" +
              std::string(report.keyword_prefix->key) + "» «" +
              std::string(report.keyword_prefix->result) + "»";
    }
    calls_.push_back(text);
  }
  std::vector<std::string> Take() { return std::exchange(calls_, {}); }

 private:
  std::vector<std::string> calls_;
};

std::string Describe(const TableState& state) {
  return "«" + state.procedure_statement + "» «" + state.table_statement + "» «" +
         state.table_keyword + "»";
}

// A line for each row of the table, in the letter case of its key and in
// lower case.
std::vector<std::string> RowLines() {
  std::vector<std::string> lines;
  for (const StatementRow* row = StatementRowsBegin(); row != StatementRowsEnd(); ++row) {
    const RowDescription row_description = DescribeRow(*row);
    std::string line(row_description.key);
    switch (row_description.test) {
      case RowTest::kLeadingKeyword:
        line += "x y";
        break;
      case RowTest::kOneCharacterSelect:
        line += " 3";
        break;
      case RowTest::kWholeLine:
      case RowTest::kAlways:
        break;
    }
    lines.push_back(line);
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lines.push_back(line);
  }
  return lines;
}

// Lines of every kind the converter treats: the rows, the in-line rewrites,
// PICTURE clauses, colours, shortened keywords, keys run on into longer
// words, the lines that set and read carried texts, and lines too long to
// remember.
std::vector<std::string> VariedLines() {
  std::vector<std::string> lines = RowLines();
  const char* const more[] = {
      "SET PROCEDURE TO procs",
      "SET PROCEDURE TO other",
      "CLOSE PROCEDURE",
      "USE customer INDEX custname",
      "USE invoice ALIAS inv",
      "use stock",
      "USE",
      "SELECT 2",
      "SELECT cu",
      "sele 2",
      "SELE cust",
      "REST SCRE",
      "SET COLO TO W/B",
      "clos proc",
      "@ 5,10 GET amount PICTURE '999.99' VALID amount > 0",
      "@ 1,1 SAY x PICTURE \"L\"",
      "@ 2,2 SAY ok PICTURE 'Y'",
      "@ 3,3 GET d PICTURE '@D'",
      "@ 4,4 GET n PICTURE",
      "SET COLOR TO W/B,N/W,,,W+/R",
      "set color to gr+/b",
      "NEXTREC = 1",
      "SET DEVICE TO PRINTER",
      "SET PRINT ONX",
      "x = IIF(a > b, REPLICATE('-', 3), SPACE(2))",
      "IF LASTKEY() = 27 .OR. EOF()",
      "-1",
      "",
      "? x",
      "MENU TO mchoice",
      "SET RELATION TO custno INTO cust",
      "CLOSE DATABASES",
  };
  lines.insert(lines.end(), std::begin(more), std::end(more));
  lines.push_back("USE " + std::string(LineMemo::kLongestLine, 't'));
  lines.push_back("DO WHILE " + std::string(LineMemo::kLongestLine - 9, 'w'));
  lines.push_back("DO WHILE " + std::string(LineMemo::kLongestLine - 10, 'w'));
  return lines;
}

struct MemoCase {
  const char* name;
  LineMemoSize size;
};

// The default size, and sizes so small that lines push each other out of
// the index and the store turns over every few lines.
const MemoCase kMemoSizes[] = {
    {"default", {}},
    {"two sets", {2, 4096, 4}},
    {"a small store", {64, 600, 64}},
    {"one set", {1, 2048, 1}},
};

TEST(LineMemo, MakesTheCallsOfConvertingTheLine) {
  const std::vector<std::string> lines = VariedLines();
  std::mt19937 random(20);
  for (const MemoCase& memo_case : kMemoSizes) {
    LineMemo memo(memo_case.size);
    // One memo for converters of every mode, one after another.
    for (int round = 0; round < 6; ++round) {
      const auto mode = static_cast<Abbreviations>(round % 3);
      SCOPED_TRACE(std::string(memo_case.name) + ", round " + std::to_string(round));
      CallSink plain_calls;
      CallSink memo_calls;
      Converter plain(plain_calls, ConverterOptions{mode});
      Converter remembering(memo_calls, ConverterOptions{mode});
      remembering.set_memo(&memo);
      for (int n = 0; n < 3000; ++n) {
        // Repeated lines under several indents, among the same lines in
        // other states.
        const std::string line = std::string(random() % 4 == 0 ? random() % 12 : 0, ' ') +
                                 lines[random() % lines.size()];
        plain.ConvertLine(line);
        remembering.ConvertLine(line);
        ASSERT_EQ(memo_calls.Take(), plain_calls.Take()) << "line «" << line << "»";
        ASSERT_EQ(Describe(remembering.state()), Describe(plain.state()))
            << "line «" << line << "»";
      }
    }
    EXPECT_GT(memo.replayed(), 200) << memo_case.name;
  }
}

// A converter that puts the lines it remembers straight in its writer
// writes the bytes that converting every line writes, whatever the memo's
// size and the writer's buffer.
TEST(LineMemo, LinesPutStraightInTheWriterAreTheLinesConverted) {
  const std::vector<std::string> lines = VariedLines();
  std::mt19937 random(21);
  for (const MemoCase& memo_case : kMemoSizes) {
    LineMemo memo(memo_case.size);
    for (int round = 0; round < 6; ++round) {
      const auto mode = static_cast<Abbreviations>(round % 3);
      const std::size_t buffer = round % 2 == 0 ? LineWriter::kDefaultBufferSize : 7;
      SCOPED_TRACE(std::string(memo_case.name) + ", round " + std::to_string(round));
      StringSink plain_bytes;
      StringSink memo_bytes;
      LineWriter plain_writer(plain_bytes, "\r\n", buffer);
      LineWriter memo_writer(memo_bytes, "\r\n", buffer);
      Converter plain(plain_writer, ConverterOptions{mode});
      Converter remembering(memo_writer, ConverterOptions{mode});
      remembering.set_memo(&memo);
      remembering.set_writer(&memo_writer);
      const long replayed = memo.replayed();
      for (int n = 0; n < 3000; ++n) {
        const std::string line = std::string(random() % 4 == 0 ? random() % 12 : 0, ' ') +
                                 lines[random() % lines.size()];
        plain.ConvertLine(line);
        remembering.ConvertLine(line);
        ASSERT_EQ(Describe(remembering.state()), Describe(plain.state()))
            << "line «" << line << "»";
      }
      ASSERT_TRUE(plain_writer.Flush());
      ASSERT_TRUE(memo_writer.Flush());
      EXPECT_EQ(memo_bytes.bytes(), plain_bytes.bytes());
      EXPECT_EQ(memo_writer.lines_written(), plain_writer.lines_written());
      EXPECT_GT(memo.replayed() - replayed, 20);
    }
  }
}

// Without a memo too, a converter that knows its sink is a LineWriter puts
// the lines it converts straight in it: the bytes are those written through
// the sink's calls, in every mode and whatever the writer's buffer.
TEST(LineMemo, LinesConvertedStraightIntoTheWriterAreTheLinesWrittenThroughCalls) {
  std::vector<std::string> lines = VariedLines();
  const char* const behind_tabs[] = {"\tUSE x", " \t SELECT 2", "\t-1", "\tsele 3", "\t? y"};
  lines.insert(lines.end(), std::begin(behind_tabs), std::end(behind_tabs));
  std::mt19937 random(33);
  for (int round = 0; round < 18; ++round) {
    const ConverterOptions options{static_cast<Abbreviations>(round % 3),
                                   static_cast<TabIndent>(round / 3 % 3)};
    const std::size_t buffer = round / 9 == 0 ? LineWriter::kDefaultBufferSize : 5;
    SCOPED_TRACE("round " + std::to_string(round));
    StringSink called_bytes;
    StringSink put_bytes;
    LineWriter called_writer(called_bytes, "\r\n", buffer);
    LineWriter put_writer(put_bytes, "\r\n", buffer);
    Converter calling(called_writer, options);
    Converter putting(put_writer, options);
    putting.set_writer(&put_writer);
    for (int n = 0; n < 2000; ++n) {
      const std::string line =
          std::string(random() % 4 == 0 ? random() % 12 : 0, ' ') + lines[random() % lines.size()];
      calling.ConvertLine(line);
      putting.ConvertLine(line);
      ASSERT_EQ(Describe(putting.state()), Describe(calling.state())) << "line «" << line << "»";
    }
    ASSERT_TRUE(called_writer.Flush());
    ASSERT_TRUE(put_writer.Flush());
    EXPECT_EQ(put_bytes.bytes(), called_bytes.bytes());
    EXPECT_EQ(put_writer.lines_written(), called_writer.lines_written());
  }
}

TEST(LineMemo, LinesThatReadACarriedTextAreConvertedInTheirState) {
  const char* const lines[] = {
      "SET PROCEDURE TO a",
      "CLOSE PROCEDURE",
      "CLOSE PROCEDURE",
      "SET PROCEDURE TO b",
      "CLOSE PROCEDURE",
      "USE one",
      "USE",
      "USE",
      "SELECT two",
      "USE",
      "SELECT 3",
      "USE",
      "USE four ALIAS f",
      "USE",
      "sele 5",
      "USE",
  };
  LineMemo memo;
  CallSink plain_calls;
  CallSink memo_calls;
  Converter plain(plain_calls, ConverterOptions{Abbreviations::kExpand});
  Converter remembering(memo_calls, ConverterOptions{Abbreviations::kExpand});
  remembering.set_memo(&memo);
  for (int round = 0; round < 4; ++round) {
    for (const char* line : lines) {
      plain.ConvertLine(line);
      remembering.ConvertLine(line);
      ASSERT_EQ(memo_calls.Take(), plain_calls.Take())
          << "round " << round << ", line «" << line << "»";
      ASSERT_EQ(Describe(remembering.state()), Describe(plain.state())) << "line «" << line << "»";
    }
  }
  // The seven lines that set a text are remembered with it the second time
  // they are met, and replayed from the third.
  EXPECT_EQ(memo.replayed(), 7 * 2);
}

}  // namespace
}  // namespace prg2zarvo
