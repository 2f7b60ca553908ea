// The conversion loop against the plain line-by-line loop: the same bytes
// out whatever the number of threads, the batch size and the place where the
// loop leaves the calling thread, every line through the caller's batch sinks
// once and in order; and the same failures.
#include "convert/conversion_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"
#include "support/plain_conversion.h"
#include "support/sinks.h"
#include "support/sources.h"
#include "support/statement_rows.h"
#include "text/page_memory.h"

namespace prg2zarvo {
namespace {

using test_support::ConvertPlainly;
using test_support::FailingSource;
using test_support::FullDiskSink;

// Lines dense in the rows that read and set the texts carried from line to
// line, so that batches often begin with a CLOSE PROCEDURE or a bare USE
// whose output depends on lines in earlier batches.
const char* const kPieces[] = {
    "SET PROCEDURE TO procs",
    "set procedure to Utils",
    "CLOSE PROCEDURE",
    "   CLOSE PROCEDURE",
    "USE customer INDEX custname",
    "USE invoice ALIAS inv",
    "use stock",
    "USE",
    "  USE  ",
    "use",
    "SELECT 2",
    "SELECT cu",
    "select B",
    "CLOSE DATABASES",
    "@ 5,10 GET amount PICTURE '999.99' VALID amount > 0",
    "@ 1,1 SAY x PICTURE \"L\"",
    "  @ 2,2 SAY ok PICTURE 'Y'",
    "DO WHILE .NOT. EOF()",
    "ENDDO",
    "SET COLOR TO W/B,N/W",
    "SET DELETED ON",
    "SET SAFETY OFF",
    "-1",
    "x = IIF(a > b, REPLICATE('-', 3), SPACE(2))",
    "\tIF LASTKEY() = 27",
    "* PICTURE in a comment \xC9\xCD\xBB",
    "",
    "    ",
    "MENU TO mchoice",
    "SET RELATION TO",
    // Lines the converter passes through untouched, which the loop copies
    // in runs.
    "? x",
    "   REPLACE name WITH mname",
    "RETURN",
    "x = SUBSTR(cLine, 1, 2)",
    "\tSKIP",
};

// Line ends that the line reader treats in its several ways: CR LF, CR
// alone, a line feed inside a line, a carriage return kept after one, NUL.
const char* const kLineEnds[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r", "\0\r\n"};

std::string GeneratedProgram(std::mt19937& random, std::size_t lines, bool line_feeds_only) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += kPieces[random() % std::size(kPieces)];
    // Now and then a long line, which the loop converts in order.
    if (random() % 40 == 0) text += " && " + std::string(100 + random() % 3000, 'x');
    // Now and then a NUL inside the line, which the reader drops.
    if (random() % 25 == 0) text.insert(text.size() - random() % (text.size() % 7 + 1), 1, '\0');
    if (line_feeds_only) {
      text += '\n';
    } else {
      const char* end = kLineEnds[random() % std::size(kLineEnds)];
      text.append(end, end[0] == '\0' ? 3 : std::char_traits<char>::length(end));
    }
  }
  return text;
}

// A batch sink that notes each source line's text, statement row, output
// lines and dropped NUL, and hands the notes on to one list.
class NotingSink : public BatchSink {
 public:
  NotingSink(OutputSink& lines, std::vector<std::string>& handed_on)
      : lines_(lines), handed_on_(handed_on) {}

  void BeginBatch() override {
    line_ = 0;
    notes_.clear();
  }
  void BeginSourceLine(std::string_view text) override {
    notes_.push_back({++line_, std::string(text), StatementRow::kNone, 0, 0, false});
  }
  void DroppedNul(std::size_t column) override { notes_.back().nul_column = column; }
  void DropSourceLine() override { notes_.pop_back(); }
  void HandOn(long lines_before, long up_to) override {
    while (!notes_.empty() && notes_.front().line <= up_to) {
      const Note& note = notes_.front();
      handed_on_.push_back(
          std::to_string(lines_before + note.line) + ": " + note.text + " (row " +
          RowName(note.row) + ", " + std::to_string(note.outputs) + " lines" +
          (note.nul_column == 0 ? std::string() : ", NUL at " + std::to_string(note.nul_column)) +
          (note.hidden_by_tab ? ", hidden by a tab" : "") + ")");
      notes_.pop_front();
    }
  }
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    ++notes_.back().outputs;
    lines_.WriteOutputLine(blank_count, text, origin);
  }
  void EndSourceLine(const SourceLineReport& report) override {
    notes_.back().row = report.row;
    notes_.back().hidden_by_tab = report.hidden_by_tab;
    lines_.EndSourceLine(report);
  }

 private:
  struct Note {
    long line;
    std::string text;
    StatementRow row;
    int outputs;
    std::size_t nul_column;
    bool hidden_by_tab;
  };
  OutputSink& lines_;
  std::vector<std::string>& handed_on_;
  long line_ = 0;
  std::deque<Note> notes_;
};

struct LoopResult {
  std::string bytes;
  ConversionLoopOutcome outcome;
};

// With `notes`, through NotingSinks that hand their notes on to it.
LoopResult ConvertByLoop(ByteSource& source, ByteSink* sink, LineEnds line_ends,
                         const ConversionLoopOptions& options,
                         std::vector<std::string>* notes = nullptr,
                         std::size_t reader_buffer = 16) {
  LineReader reader(source, line_ends, reader_buffer);
  StringSink strings;
  LoopResult result;
  BatchSinkFactory make_sink;
  if (notes != nullptr) {
    make_sink = [notes](OutputSink& lines) { return std::make_unique<NotingSink>(lines, *notes); };
  }
  result.outcome = RunConversionLoop(reader, sink != nullptr ? *sink : strings, options, make_sink);
  result.bytes = strings.bytes();
  return result;
}

struct Setting {
  int threads;
  std::size_t sequential_bytes;
  std::size_t batch_bytes;
  // The line reader's buffer: small ones cut most lines apart.
  std::size_t reader_buffer = 16;
};

const Setting kSettings[] = {
    {1, 0, 1},
    {2, 0, 1},
    {3, 0, 7},
    {4, 0, 64},
    {2, 100, 13},
    {3, 1, 300},
    {4, 0, 1 << 16},
    {8, 50, 2},
    {1, 0, 1, LineReader::kDefaultBufferSize},
    {3, 1000, 700, 4096},
    // Batches of the size the loop picks.
    {2, 0, 0, LineReader::kDefaultBufferSize},
};

std::string Describe(const Setting& s) {
  return std::to_string(s.threads) + " threads, " + std::to_string(s.sequential_bytes) +
         " bytes on the calling thread, batches of " + std::to_string(s.batch_bytes) +
         ", a reader buffer of " + std::to_string(s.reader_buffer);
}

// What the plain loop gives, one converter over one noting sink line by
// line: the reference of the loop's runs, memo and threads.
struct NotedLoop {
  std::string bytes;
  std::vector<std::string> handed_on;  // what the sink noted
  long lines = 0;
  long lines_written = 0;
};

NotedLoop PlainNotedLoop(const std::string& input, const ConverterOptions& options = {}) {
  NotedLoop result;
  MemorySource source(input.data(), input.size());
  LineReader reader(source);
  StringSink bytes;
  LineWriter writer(bytes);
  NotingSink sink(writer, result.handed_on);
  Converter converter(sink, options);
  std::string_view line;
  while (!reader.AtEnd() && reader.ReadLine(&line)) {
    sink.BeginSourceLine(line);
    if (reader.dropped_nul_column() != 0) sink.DroppedNul(reader.dropped_nul_column());
    converter.ConvertLine(line);
    ++result.lines;
  }
  sink.HandOn(0, result.lines);
  writer.Flush();
  result.bytes = bytes.bytes();
  result.lines_written = static_cast<long>(writer.lines_written());
  return result;
}

TEST(ConversionLoop, GivesTheBytesOfThePlainLoop) {
  std::mt19937 random(6);
  for (int round = 0; round < 40; ++round) {
    const bool line_feeds_only = round % 5 == 4;
    const LineEnds line_ends = line_feeds_only ? LineEnds::kLineFeed : LineEnds::kDos;
    const std::string input = GeneratedProgram(random, 1 + random() % 400, line_feeds_only);
    const std::string expected = ConvertPlainly(input, line_ends);
    // The counts of the loop on the calling thread alone, the first setting.
    ConversionLoopOutcome alone;
    for (const Setting& setting : kSettings) {
      SCOPED_TRACE("round " + std::to_string(round) + ": " + Describe(setting));
      ConversionLoopOptions options;
      options.threads = setting.threads;
      options.sequential_bytes = setting.sequential_bytes;
      options.batch_bytes = setting.batch_bytes;
      options.line_end = line_feeds_only ? "\n" : "\r\n";
      MemorySource source(input.data(), input.size());
      const LoopResult result =
          ConvertByLoop(source, nullptr, line_ends, options, nullptr, setting.reader_buffer);
      ASSERT_EQ(result.bytes, expected);
      EXPECT_FALSE(result.outcome.read_error);
      EXPECT_FALSE(result.outcome.write_error);
      if (&setting == &kSettings[0]) alone = result.outcome;
      EXPECT_EQ(result.outcome.lines, alone.lines);
      EXPECT_EQ(result.outcome.lines_written, alone.lines_written);
    }
  }
}

TEST(ConversionLoop, EndOfFileMarkEndsTheInputInAnyBatch) {
  std::mt19937 random(26);
  for (int round = 0; round < 20; ++round) {
    std::string input = GeneratedProgram(random, 200, false);
    input.insert(random() % input.size(), 1, '\x1a');
    const std::string expected = ConvertPlainly(input, LineEnds::kDos);
    for (const Setting& setting : kSettings) {
      SCOPED_TRACE("round " + std::to_string(round) + ": " + Describe(setting));
      ConversionLoopOptions options;
      options.threads = setting.threads;
      options.sequential_bytes = setting.sequential_bytes;
      options.batch_bytes = setting.batch_bytes;
      MemorySource source(input.data(), input.size());
      ASSERT_EQ(
          ConvertByLoop(source, nullptr, LineEnds::kDos, options, nullptr, setting.reader_buffer)
              .bytes,
          expected);
    }
  }
}

TEST(ConversionLoop, BatchSinksHandOnEveryLineOnceInOrder) {
  std::mt19937 random(13);
  for (int round = 0; round < 12; ++round) {
    const std::string input = GeneratedProgram(random, 1 + random() % 400, false);
    // The reference: one sink, line by line.
    const NotedLoop plain = PlainNotedLoop(input);
    for (const Setting& setting : kSettings) {
      SCOPED_TRACE("round " + std::to_string(round) + ": " + Describe(setting));
      ConversionLoopOptions options;
      options.threads = setting.threads;
      options.sequential_bytes = setting.sequential_bytes;
      options.batch_bytes = setting.batch_bytes;
      std::vector<std::string> handed_on;
      int sinks_made = 0;
      const std::thread::id caller = std::this_thread::get_id();
      MemorySource source(input.data(), input.size());
      LineReader reader(source, LineEnds::kDos, setting.reader_buffer);
      StringSink bytes;
      const ConversionLoopOutcome outcome =
          RunConversionLoop(reader, bytes, options, [&](OutputSink& lines) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            ++sinks_made;
            return std::make_unique<NotingSink>(lines, handed_on);
          });
      ASSERT_EQ(bytes.bytes(), plain.bytes);
      ASSERT_EQ(handed_on, plain.handed_on);
      EXPECT_EQ(outcome.lines_written, plain.lines_written);
      if (setting.threads == 1) {
        EXPECT_EQ(sinks_made, 1);
      }
    }
  }
}

// With the indent's tabs reported or translated, the loop's runs, memo and
// threads give the lines and reports of the plain line-by-line loop.
TEST(ConversionLoop, TabIndentsAsThePlainLoopTreatsThem) {
  std::mt19937 random(9);
  for (TabIndent mode : {TabIndent::kReport, TabIndent::kTranslate}) {
    for (int round = 0; round < 6; ++round) {
      std::string input = GeneratedProgram(random, 1 + random() % 400, false);
      // Tabs in front of a fair share of the lines.
      for (std::size_t at = input.find('\n'); at != std::string::npos;
           at = input.find('\n', at + 1)) {
        if (random() % 3 == 0) input.insert(at + 1, random() % 2 == 0 ? "\t" : " \t ");
      }
      ConverterOptions converter_options;
      converter_options.tab_indent = mode;
      const NotedLoop plain = PlainNotedLoop(input, converter_options);
      for (const Setting& setting : kSettings) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", round " +
                     std::to_string(round) + ": " + Describe(setting));
        ConversionLoopOptions options;
        options.threads = setting.threads;
        options.sequential_bytes = setting.sequential_bytes;
        options.batch_bytes = setting.batch_bytes;
        options.converter = converter_options;
        std::vector<std::string> handed_on;
        MemorySource source(input.data(), input.size());
        LineReader reader(source, LineEnds::kDos, setting.reader_buffer);
        StringSink bytes;
        RunConversionLoop(reader, bytes, options, [&](OutputSink& lines) {
          return std::make_unique<NotingSink>(lines, handed_on);
        });
        ASSERT_EQ(bytes.bytes(), plain.bytes);
        ASSERT_EQ(handed_on, plain.handed_on);
        // Without batch sinks the converters put the lines in the batches'
        // output themselves.
        MemorySource unnoted_source(input.data(), input.size());
        const LoopResult unnoted = ConvertByLoop(unnoted_source, nullptr, LineEnds::kDos, options,
                                                 nullptr, setting.reader_buffer);
        ASSERT_EQ(unnoted.bytes, plain.bytes);
        EXPECT_EQ(unnoted.outcome.lines, plain.lines);
      }
    }
  }
}

// Reads this small make a failed read come after many refills.
constexpr std::size_t kSmallReads = 5;

TEST(ConversionLoop, ReadFailureKeepsTheLinesBeforeIt) {
  std::mt19937 random(5);
  const std::string input = GeneratedProgram(random, 300, false);
  for (std::size_t cut : {input.size() / 3, input.size() / 2 + 1, input.size() - 1}) {
    const std::string head = input.substr(0, cut);
    // The plain loop over a failing source is the reference.
    FailingSource plain_source(head, kSmallReads);
    LineReader plain_reader(plain_source);
    StringSink plain_sink;
    LineWriter plain_writer(plain_sink);
    Converter converter(plain_writer);
    std::string line;
    long plain_lines = 0;
    while (!plain_reader.AtEnd() && plain_reader.ReadLine(line)) {
      converter.ConvertLine(line);
      ++plain_lines;
    }
    plain_writer.Flush();
    ASSERT_EQ(plain_reader.error().kind(), ErrorKind::kInputOutput);
    for (const Setting& setting : kSettings) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + ": " + Describe(setting));
      ConversionLoopOptions options;
      options.threads = setting.threads;
      options.sequential_bytes = setting.sequential_bytes;
      options.batch_bytes = setting.batch_bytes;
      FailingSource source(head, kSmallReads);
      std::vector<std::string> notes;
      const LoopResult result =
          ConvertByLoop(source, nullptr, LineEnds::kDos, options, &notes, setting.reader_buffer);
      EXPECT_EQ(result.bytes, plain_sink.bytes());
      EXPECT_EQ(result.outcome.read_error.kind(), ErrorKind::kInputOutput);
      EXPECT_EQ(result.outcome.lines, plain_lines);
      EXPECT_FALSE(result.outcome.write_error);
      // Every line converted ahead of the failed read was handed on.
      ASSERT_EQ(notes.size(), static_cast<std::size_t>(plain_lines));
      EXPECT_EQ(notes.back().rfind(std::to_string(plain_lines) + ": ", 0), 0u) << notes.back();
    }
  }
}

TEST(ConversionLoop, FullDiskKeepsWhatFitted) {
  std::mt19937 random(28);
  const std::string input = GeneratedProgram(random, 2000, false);
  const std::string expected = ConvertPlainly(input, LineEnds::kDos);
  for (std::size_t room : {std::size_t{0}, expected.size() / 4, expected.size() - 1}) {
    for (const Setting& setting : kSettings) {
      SCOPED_TRACE("room " + std::to_string(room) + ": " + Describe(setting));
      ConversionLoopOptions options;
      options.threads = setting.threads;
      options.sequential_bytes = setting.sequential_bytes;
      options.batch_bytes = setting.batch_bytes;
      MemorySource source(input.data(), input.size());
      FullDiskSink sink(room);
      const LoopResult result =
          ConvertByLoop(source, &sink, LineEnds::kDos, options, nullptr, setting.reader_buffer);
      EXPECT_EQ(sink.bytes(), expected.substr(0, room));
      EXPECT_EQ(result.outcome.write_error.kind(), ErrorKind::kDiskFull);
      EXPECT_FALSE(result.outcome.read_error);
    }
  }
}

TEST(ConversionLoop, ThreadsAsAskedOrAsManyAsPay) {
  struct Case {
    int asked;
    int processors;
    long lines;
    long converted_lines;
    int threads;
  };
  const Case cases[] = {
      // Asked for: as many, up to eight, whatever the processors.
      {1, 16, 0, 0, 1},
      {4, 1, 0, 0, 4},
      {20, 16, 100, 100, 8},
      // Left to the loop: no more than the processors, and three at most on
      // ordinary text, five where 30% of the lines or more reached the rules.
      {0, 1, 0, 0, 1},
      {0, 2, 100, 90, 2},
      {0, 16, 0, 0, 3},
      {0, 16, 1000, 299, 3},
      {0, 16, 1000, 300, 5},
      {0, 4, 1000, 300, 4},
      {0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    ConversionLoopOptions options;
    options.threads = c.asked;
    EXPECT_EQ(ConversionThreads(options, c.processors, c.lines, c.converted_lines), c.threads)
        << c.asked << " asked, " << c.processors << " processors, " << c.converted_lines << " of "
        << c.lines << " lines converted";
  }
}

// Remembers where each write ended in the output.
class WriteEndsSink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t size) override {
    bytes_.append(data, size);
    ends_.push_back(bytes_.size());
    return true;
  }
  SystemError error() const override { return SystemError(); }
  const std::string& bytes() const { return bytes_; }
  const std::vector<std::size_t>& ends() const { return ends_; }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

TEST(ConversionLoop, WritesEachBatchInOneCallEndingOnAPageBoundary) {
  // Lines that read no carried text, so that no batch leaves a line to be
  // converted in order.
  std::string input;
  for (int i = 0; input.size() < 300000; ++i) {
    input += "x" + std::to_string(i) + " = " + std::string(static_cast<std::size_t>(i % 50), 'y') +
             "\r\n";
  }
  const std::string expected = ConvertPlainly(input, LineEnds::kDos);
  const std::size_t batch_bytes = 10000;
  ConversionLoopOptions options;
  options.threads = 3;
  options.sequential_bytes = 0;
  options.batch_bytes = batch_bytes;
  MemorySource source(input.data(), input.size());
  WriteEndsSink sink;
  ConvertByLoop(source, &sink, LineEnds::kDos, options, nullptr, LineReader::kDefaultBufferSize);
  ASSERT_EQ(sink.bytes(), expected);
  const std::vector<std::size_t>& ends = sink.ends();
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) EXPECT_EQ(ends[i] % kPageBytes, 0u) << i;
  // A batch's output is a little longer than its source; one write for
  // each, and one for the bytes behind the last page boundary.
  EXPECT_LE(ends.size(), input.size() / batch_bytes + 2);
}

}  // namespace
}  // namespace prg2zarvo
