/*
 * Holds the parallel conversion to the result of the plain line-by-line loop. Program makes a
 * repeatable input, LineByLine and Parallel each turn it into a Conversion with the same settings,
 * and ExpectSame compares bytes, line counts and diagnostics in order. A second test, with a sink
 * that runs full, checks that a failed write is reported in the outcome.
 */
#include "batch/parallel_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "batch/diagnostics.h"
#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"

namespace prg2zarvo {
namespace {

struct Conversion {
  std::string bytes;
  std::vector<Diagnostic> diagnostics;
  long lines_read = 0;
  long lines_written = 0;
};

// The line-by-line loop of a job: converter, collector, writer.
Conversion LineByLine(const std::string& input, LineEnds line_ends, const ParallelLines& how) {
  Conversion result;
  MemorySource source(input.data(), input.size());
  LineReader reader(source, line_ends, 5);
  StringSink sink;
  LineWriter writer(sink, how.line_end);
  DiagnosticLog log;
  // The collector sits between converter and writer: the converter hands its output to the
  // collector, which passes it on to the writer, counts lines and logs diagnostics.
  DiagnosticCollector collector(writer, nullptr, &log);
  collector.set_fingerprints(how.fingerprints);
  Converter converter(collector, how.converter);
  std::string_view line;
  while (!reader.AtEnd() && reader.ReadLine(&line)) {
    // The collector gets the source line before the converter does, so that what the converter
    // then emits can be tied to it.
    collector.BeginSourceLine(line);
    converter.ConvertLine(line);
  }
  // Flushed before the sink is read, since bytes still held by the writer would be missing from
  // the result.
  writer.Flush();
  result.bytes = sink.bytes();
  result.diagnostics = log.ReadAll();
  result.lines_read = collector.lines_read();
  result.lines_written = collector.lines_written();
  return result;
}

Conversion Parallel(const std::string& input, LineEnds line_ends, const ParallelLines& how) {
  Conversion result;
  MemorySource source(input.data(), input.size());
  LineReader reader(source, line_ends, 5);
  StringSink sink;
  DiagnosticLog log(16);  // spilled, too
  const ParallelLinesOutcome outcome = ConvertLinesInParallel(reader, sink, log, how);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.read_error, 0);
  EXPECT_EQ(outcome.write_error, 0);
  result.bytes = sink.bytes();
  result.diagnostics = log.ReadAll();
  result.lines_read = outcome.lines_read;
  result.lines_written = outcome.lines_written;
  return result;
}

// Statements of every kind, among them those whose output depends on the
// lines before (CLOSE PROCEDURE, a bare USE) and those that set what they
// read; repeated, so that fingerprints count occurrences.
std::string Program(std::uint32_t seed, bool odd_line_ends, std::size_t long_line) {
  const char* const kStatements[] = {
      "SET PROCEDURE TO lib",
      "CLOSE PROCEDURE",
      "USE stock",
      "USE",
      "USE stock ALIAS s",
      "SELECT 2",
      "SELECT stock",
      "  @ 1,1 GET a PICTURE '@!'",
      "@ 2,2 SAY b PICTURE 'L'",
      "ZAP",
      "PACK",
      "SET COLOR TO W/B",
      "SET DELETED ON",
      "SET SAFETY OFF",
      "SELE 3",
      "REST SCRE",
      "DO WHILE .T.",
      "ENDDO",
      "x = 1",
      "-1",
      "SET RELATION TO",
      "close procedure",
      "   use",
      "* comment",
      "",
      "STORE 1 TO y",
  };
  // The last entry gives its length, 3, because the string would otherwise end at the NUL, after
  // its first byte.
  const std::string kOddEnds[] = {"\r\n",   "\r",     "\r\n\n",
                                  "\n\r\n", "\r\r\n", std::string("\n\0\r", 3)};
  // The C++ standard fixes the sequence of mt19937, so a seed gives the same program on each
  // platform and a failure can be repeated.
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    // Long lines stand at i = 250, 750 and so on up to 2750, six in all, and draw no statement
    // from the generator.
    if (long_line > 0 && i % 500 == 250) {
      text += "SET COLOR TO " + std::string(long_line, 'W');
    } else {
      text += kStatements[random() % (sizeof kStatements / sizeof kStatements[0])];
    }
    if (odd_line_ends) {
      text += kOddEnds[random() % (sizeof kOddEnds / sizeof kOddEnds[0])];
    } else {
      text += "\r\n";
    }
  }
  return text;
}

void ExpectSame(const Conversion& expected, const Conversion& actual) {
  EXPECT_EQ(actual.bytes, expected.bytes);
  EXPECT_EQ(actual.lines_read, expected.lines_read);
  EXPECT_EQ(actual.lines_written, expected.lines_written);
  // Ends this function on a mismatch, as the loop below indexes both lists by one counter.
  ASSERT_EQ(actual.diagnostics.size(), expected.diagnostics.size());
  for (std::size_t i = 0; i < actual.diagnostics.size(); ++i) {
    SCOPED_TRACE(i);
    const Diagnostic& a = actual.diagnostics[i];
    const Diagnostic& e = expected.diagnostics[i];
    EXPECT_EQ(FormatDiagnostic("P", a), FormatDiagnostic("P", e));
    EXPECT_EQ(a.fingerprint, e.fingerprint);
  }
}

TEST(ConvertLinesInParallel, GivesWhatTheLineByLineLoopGives) {
  const struct {
    const char* name;
    std::string input;
    LineEnds line_ends;
  } kInputs[] = {
      {"statements", Program(1, false, 0), LineEnds::kDos},
      {"odd line ends and NULs", Program(2, true, 0), LineEnds::kDos},
      {"line feeds", Program(3, false, 0) + "no end", LineEnds::kLineFeed},
      {"long lines", Program(4, true, 3000), LineEnds::kDos},
      {"end-of-file mark", Program(5, false, 0) + "USE\r\n\x1a" + "ZAP\r\n", LineEnds::kDos},
      {"empty", "", LineEnds::kDos},
      {"one line", "CLOSE PROCEDURE", LineEnds::kDos},
  };
  for (const auto& input : kInputs) {
    // Seven inputs, three batch sizes and two abbreviation modes make 42 comparisons. One byte is
    // less than a line with its end, while 4096 bytes take in many short lines.
    for (const std::size_t batch_bytes : {std::size_t{1}, std::size_t{50}, std::size_t{4096}}) {
      for (const Abbreviations abbreviations : {Abbreviations::kReport, Abbreviations::kExpand}) {
        SCOPED_TRACE(std::string(input.name) + ", batches of " + std::to_string(batch_bytes) +
                     (abbreviations == Abbreviations::kExpand ? ", expanded" : ""));
        ParallelLines how;
        how.threads = 3;
        how.batch_bytes = batch_bytes;
        how.line_end = input.line_ends == LineEnds::kDos ? "\r\n" : "\n";
        how.converter.abbreviations = abbreviations;
        // The 50-byte runs go without fingerprints, so both settings are covered without another
        // loop.
        how.fingerprints = batch_bytes == 50 ? Fingerprints::kNone : Fingerprints::kFull;
        const Conversion expected = LineByLine(input.input, input.line_ends, how);
        ExpectSame(expected, Parallel(input.input, input.line_ends, how));
      }
    }
  }
}

// A sink that fails once it has taken `room` bytes.
class ShortSink : public ByteSink {
 public:
  explicit ShortSink(std::size_t room) : room_(room) {}
  bool Write(const char* /*data*/, std::size_t size) override {
    // A write is taken whole or refused whole: with 1000 bytes of room, a write of 600 leaves 400,
    // and one of 500 then fails. errno is set because the outcome is expected to carry ENOSPC.
    if (size > room_) {
      errno = ENOSPC;
      return false;
    }
    room_ -= size;
    return true;
  }

 private:
  std::size_t room_;
};

TEST(ConvertLinesInParallel, StopsAtAFailedWrite) {
  const std::string input = Program(6, false, 0);
  MemorySource source(input.data(), input.size());
  LineReader reader(source);
  // The 3,000 line ends alone are 6,000 bytes of input, against 1,000 bytes of room, so the
  // failure does not depend on which statements the seed draws.
  ShortSink sink(1000);
  DiagnosticLog log;
  ParallelLines how;
  how.threads = 2;
  how.batch_bytes = 100;
  const ParallelLinesOutcome outcome = ConvertLinesInParallel(reader, sink, log, how);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.write_error, ENOSPC);
}

}  // namespace
}  // namespace prg2zarvo
