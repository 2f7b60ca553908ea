// The conversion loop with the batch front end's diagnostics, on several
// threads and on one, against one collector over the whole file, line by
// line: the same bytes, diagnostics (numbers, fingerprints, order), line
// counts and observer calls; and what the fingerprints follow.
#include "batch/collect/ordered_diagnostics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "batch/collect/work_items.h"
#include "batch/core/diagnostic.h"
#include "batch/core/diagnostic_log.h"
#include "convert/conversion_loop.h"
#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

// Writes down everything an observer is shown, in order.
class RecordingObserver : public LineObserver {
 public:
  void SourceLine(std::string_view text) override {
    // The word in front tells which callback ran, so comparing two records as strings compares the
    // order of the calls as well as what they were given.
    record_ += "source " + std::string(text) + "\n";
  }
  // The origin is left out of the record, so the two ways of converting are not compared on it.
  void OutputLine(std::size_t blank_count, std::string_view text,
                  const LineOrigin& /*origin*/) override {
    record_ += "output " + std::to_string(blank_count) + " " + std::string(text) + "\n";
  }
  // Diagnostics go in without a word in front, and a line that has none leaves no trace here, so
  // the record does not show that the call was made.
  void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) record_ += FormatDiagnostic("P", diagnostics[i]) + "\n";
  }
  const std::string& record() const { return record_; }

 private:
  std::string record_;
};

// What one conversion yields. LineByLine and ByLoop fill the same fields from different sources,
// so that ExpectSame can hold one against the other.
struct Conversion {
  std::string bytes;
  std::vector<Diagnostic> diagnostics;
  long lines_read = 0;
  long lines_written = 0;
  std::string observed;
  std::string items;  // the work items, one a line
  // Taken from the size of the ledger, so it is right even when the items were only counted and
  // `items` is empty.
  std::size_t item_count = 0;
};

std::string ItemsText(const std::vector<WorkItem>& items) {
  std::string text;
  for (const WorkItem& item : items) {
    text += ItemId(item) + " " + std::string(RuleId(item.rule)) + " " +
            std::to_string(static_cast<int>(item.severity)) + " " +
            std::to_string(item.source_line) + ">" + std::to_string(item.output_line) + " " +
            item.text + " | " + item.message + " | " + item.source_text + "\n";
  }
  return text;
}

// What both conversions are told alike. `observe` and `count_items` are read by ByLoop alone: the
// reference is always watched and always keeps its items.
struct How {
  LineEnds line_ends = LineEnds::kDos;
  Abbreviations abbreviations = Abbreviations::kReport;
  Fingerprints fingerprints = Fingerprints::kFull;
  bool file_note = false;
  // Whether the loop's conversion is watched line by line as well as for its
  // work items (which take lines passed through untouched together).
  bool observe = true;
  // Whether the work items are only counted.
  bool count_items = false;
};

std::string_view LineEnd(const How& how) { return how.line_ends == LineEnds::kDos ? "\r\n" : "\n"; }

// The items the collector found, into `result`: how many, and their texts
// when they were kept.
void TakeItems(WorkItemCollector& items, Conversion* result) {
  const WorkItemLedger ledger = items.TakeLedger();
  result->item_count = ledger.size();
  std::vector<WorkItem> kept;
  // A ledger that only counted has nothing to read back; `kept` then stays empty and so does the
  // text.
  if (ledger.kept()) {
    EXPECT_FALSE(ledger.ReadAll(&kept));
  }
  result->items = ItemsText(kept);
}

// The reference: one collector over the whole file, line by line, and the
// fingerprints made from its line keys by counting the occurrences of each
// key in the order of the file (the file note, first, has its own).
Conversion LineByLine(const std::string& input, const How& how) {
  Conversion result;
  MemorySource source(input.data(), input.size());
  // Built with the same arguments as the reader in ByLoop, so both conversions start from the same
  // lines.
  LineReader reader(source, how.line_ends, 5);
  StringSink sink;
  LineWriter writer(sink, LineEnd(how));
  DiagnosticLog log;
  RecordingObserver observer;
  DiagnosticCollector collector(writer, log, &observer);
  WorkItemCollector items;
  collector.AddObserver(&items);
  // With line keys on, the fingerprint field of a logged diagnostic holds the key of its line at
  // first; the loop after the conversion turns it into the fingerprint.
  collector.set_line_keys(how.fingerprints == Fingerprints::kFull);
  Converter converter(collector, ConverterOptions{how.abbreviations});
  if (how.file_note) {
    // Both calls come before the first line is read, so the note is entry 0 of the log, the one
    // the fingerprint loop below steps over.
    log.Append(FileNote(Rule::kLfLineEnds));
    collector.ShowFileNote(Rule::kLfLineEnds);
  }
  std::string_view line;
  while (!reader.AtEnd() && reader.ReadLine(&line)) {
    // The line is begun before anything is reported on it, so that a dropped NUL and the
    // converter's findings count for this line and not the one before. A column of 0 means that no
    // NUL was dropped.
    collector.BeginSourceLine(line);
    if (reader.dropped_nul_column() != 0) collector.DroppedNul(reader.dropped_nul_column());
    converter.ConvertLine(line);
  }
  // Flushed before the sink is read, or lines the writer still holds would be missing from the
  // bytes.
  writer.Flush();
  result.bytes = sink.bytes();
  result.diagnostics = log.ReadAll();
  if (how.fingerprints == Fingerprints::kFull) {
    std::unordered_map<std::uint64_t, int> occurrences;
    for (std::size_t i = how.file_note ? 1 : 0; i < result.diagnostics.size(); ++i) {
      std::uint64_t& fingerprint = result.diagnostics[i].fingerprint;
      // The field still holds the line key while the right side is worked out, and is overwritten
      // only then. A new key starts at 0 in the map, so a key met three times is combined with 0,
      // 1 and 2.
      fingerprint = FingerprintOf(fingerprint, occurrences[fingerprint]++);
    }
  }
  result.lines_read = collector.lines_read();
  result.lines_written = collector.lines_written();
  result.observed = observer.record();
  TakeItems(items, &result);
  return result;
}

// The conversion loop, its lines shown in order to an observer and to the
// work items however many threads convert.
Conversion ByLoop(const std::string& input, const How& how, const ConversionLoopOptions& base) {
  Conversion result;
  MemorySource source(input.data(), input.size());
  LineReader reader(source, how.line_ends, 5);
  StringSink sink;
  DiagnosticLog log(16);  // spilled, too
  OrderedDiagnostics diagnostics(log, how.fingerprints);
  RecordingObserver observer;
  WorkItemCollector items;
  items.set_keep_items(!how.count_items);
  // Observers and the file note are added before the loop starts, so that they are in place for
  // the first line, as in LineByLine.
  if (how.observe) diagnostics.AddOrderedObserver(&observer);
  diagnostics.AddOrderedObserver(&items);
  if (how.file_note) diagnostics.AddFileNote(Rule::kLfLineEnds);
  ConversionLoopOptions options = base;
  // `base` brings the threads and batch sizes; the line end and the abbreviations come from `how`,
  // so they cannot differ from what the reference used.
  options.line_end = LineEnd(how);
  options.converter.abbreviations = how.abbreviations;
  // The loop gets its line sinks through this function. It captures `diagnostics` by reference,
  // which works because that object outlives the call.
  const ConversionLoopOutcome outcome = RunConversionLoop(
      reader, sink, options, [&](OutputSink& lines) { return diagnostics.MakeSink(lines); });
  EXPECT_FALSE(outcome.read_error);
  EXPECT_FALSE(outcome.write_error);
  EXPECT_FALSE(log.error());
  result.bytes = sink.bytes();
  result.diagnostics = log.ReadAll();
  result.lines_read = outcome.lines;
  result.lines_written = outcome.lines_written;
  result.observed = observer.record();
  TakeItems(items, &result);
  return result;
}

// Statements of every kind, among them those whose output depends on the
// lines before (CLOSE PROCEDURE, a bare USE) and those that set what they
// read; repeated, so that fingerprints count occurrences.
std::string Program(std::uint32_t seed, bool odd_line_ends, std::size_t long_line) {
  // The mix has indented and lower-case commands, shortened ones (SELE 3, REST SCRE), assignments,
  // a comment and a line without text.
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
  // The last end is given its length because it holds a NUL: built from the bare literal, the
  // string would stop after the line feed.
  const std::string kOddEnds[] = {"\r\n",   "\r",     "\r\n\n",
                                  "\n\r\n", "\r\r\n", std::string("\n\0\r", 3)};
  // The standard fixes the numbers this generator gives for a seed, and the remainder below is
  // plain arithmetic, so a seed makes the same program with any standard library. A distribution
  // class would not promise that.
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    // Six lines of the 3000 are long ones, at 250, 750 and so on up to 2750. With `long_line` 3000
    // such a line has 3013 characters, 13 of them the command in front.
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

void ExpectSame(const Conversion& expected, const Conversion& actual, bool observed) {
  EXPECT_EQ(actual.bytes, expected.bytes);
  EXPECT_EQ(actual.items, expected.items);
  EXPECT_EQ(actual.lines_read, expected.lines_read);
  EXPECT_EQ(actual.lines_written, expected.lines_written);
  // A run without the observer has an empty record, which would never match that of the reference.
  if (observed) {
    EXPECT_EQ(actual.observed, expected.observed);
  }
  // Ends this function when the sizes differ, since the loop below uses one index for both lists.
  ASSERT_EQ(actual.diagnostics.size(), expected.diagnostics.size());
  for (std::size_t i = 0; i < actual.diagnostics.size(); ++i) {
    SCOPED_TRACE(i);
    const Diagnostic& a = actual.diagnostics[i];
    const Diagnostic& e = expected.diagnostics[i];
    EXPECT_EQ(FormatDiagnostic("P", a), FormatDiagnostic("P", e));
    EXPECT_EQ(a.fingerprint, e.fingerprint);
  }
}

TEST(OrderedDiagnostics, GiveWhatOneCollectorLineByLineGives) {
  // "line feeds" and "one line" end without a line end, and "end-of-file mark" has a statement
  // behind the mark, on whose fate both ways must agree.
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
  // The two settings with batches of 50 bytes also run without fingerprints, see below. Seven
  // inputs, four settings and two abbreviation modes make 56 combinations, each converted once by
  // the reference and three times by the loop.
  const struct {
    int threads;
    std::size_t sequential_bytes;
    std::size_t batch_bytes;
  } kSettings[] = {{3, 0, 1}, {3, 100, 50}, {4, 0, 4096}, {1, 0, 50}};
  for (const auto& input : kInputs) {
    for (const auto& setting : kSettings) {
      for (const Abbreviations abbreviations : {Abbreviations::kReport, Abbreviations::kExpand}) {
        SCOPED_TRACE(std::string(input.name) + ", " + std::to_string(setting.threads) +
                     " threads, batches of " + std::to_string(setting.batch_bytes) +
                     (abbreviations == Abbreviations::kExpand ? ", expanded" : ""));
        How how;
        how.line_ends = input.line_ends;
        how.abbreviations = abbreviations;
        how.fingerprints = setting.batch_bytes == 50 ? Fingerprints::kNone : Fingerprints::kFull;
        // The note about line feeds goes with the one input read that way.
        how.file_note = input.line_ends == LineEnds::kLineFeed;
        ConversionLoopOptions options;
        options.threads = setting.threads;
        options.sequential_bytes = setting.sequential_bytes;
        options.batch_bytes = setting.batch_bytes;
        const Conversion expected = LineByLine(input.input, how);
        // An input with text must give at least one work item, so that the comparisons of items
        // below do not just match nothing with nothing.
        EXPECT_EQ(expected.items.empty(), input.input.empty());
        ExpectSame(expected, ByLoop(input.input, how, options), true);
        // The reference need not run again: it does not read `observe` or `count_items`. The work
        // items must come out the same with no line observer beside them.
        how.observe = false;
        const Conversion unobserved = ByLoop(input.input, how, options);
        ExpectSame(expected, unobserved, false);
        how.count_items = true;
        const Conversion counted = ByLoop(input.input, how, options);
        // The texts are not kept in this run, so ExpectSame would fail on them; the bytes and the
        // number of items are what is left to compare.
        EXPECT_EQ(counted.bytes, expected.bytes);
        EXPECT_EQ(counted.item_count, unobserved.item_count);
      }
    }
  }
}

TEST(OrderedDiagnostics, FingerprintsFollowTheLineTextNotItsNumber) {
  auto fingerprints = [](const std::string& input) {
    ConversionLoopOptions options;
    options.threads = 3;
    options.sequential_bytes = 0;
    options.batch_bytes = 1;
    std::vector<std::uint64_t> prints;
    // The loop runs over a data member of the temporary, which keeps the whole result alive until
    // the loop ends. Through a function returning a reference that would not hold.
    for (const Diagnostic& d : ByLoop(input, How{}, options).diagnostics) {
      prints.push_back(d.fingerprint);
    }
    return prints;
  };
  const std::vector<std::uint64_t> before = fingerprints("ZAP\r\nx = 1\r\nZAP\r\n");
  const std::vector<std::uint64_t> moved =
      fingerprints("* new\r\nZAP\r\ny = 2\r\nx = 1\r\nZAP\r\n");
  ASSERT_EQ(before.size(), 2u);
  EXPECT_NE(before[0], before[1]);  // the same text twice: told apart by occurrence
  EXPECT_EQ(before, moved);
  // The second text merely begins with the letters of the command, and must not end up with the
  // same prints.
  EXPECT_NE(fingerprints("PACK\r\n"), fingerprints("PACKED = 1\r\n"));
}

TEST(OrderedDiagnostics, LoopStopsAtAFailedWrite) {
  const std::string input = Program(6, false, 0);
  // One thread and several must both come back with the error; a loop left waiting for its threads
  // would hang here. The 3000 lines take at least 6000 bytes for their line ends alone, so the
  // sink is full long before the input ends.
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    MemorySource source(input.data(), input.size());
    LineReader reader(source);
    test_support::FullDiskSink sink(1000);
    DiagnosticLog log;
    OrderedDiagnostics diagnostics(log, Fingerprints::kFull);
    ConversionLoopOptions options;
    options.threads = threads;
    options.sequential_bytes = 0;
    options.batch_bytes = 100;
    const ConversionLoopOutcome outcome = RunConversionLoop(
        reader, sink, options, [&](OutputSink& lines) { return diagnostics.MakeSink(lines); });
    EXPECT_EQ(outcome.write_error.kind(), ErrorKind::kDiskFull);
  }
}

}  // namespace
}  // namespace prg2zarvo
