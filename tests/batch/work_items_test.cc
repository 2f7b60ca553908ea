// The work items of a conversion: which lines they are, where they stand
// in an output a person edited, and the names they keep across edits and
// conversions.
#include "batch/collect/work_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "batch/collect/ordered_diagnostics.h"
#include "batch/core/diagnostic_log.h"
#include "convert/conversion_loop.h"
#include "convert/converter.h"
#include "convert/line_reader.h"
#include "support/plain_conversion.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::PlainWarning;

struct Converted {
  std::string output;
  std::vector<WorkItem> items;
};

// An observer that sees every line one by one, and so makes the collector
// see them so too.
class EachLineObserver : public LineObserver {
 public:
  void SourceLine(std::string_view) override {}
  void OutputLine(std::size_t, std::string_view, const LineOrigin&) override {}
  void EndSourceLine(const Diagnostic*, std::size_t) override {}
};

// Converts `source` (lines ending in a line feed) line by line, with the
// collector watching; with `each_line`, shown every line one by one.
Converted Convert(const std::string& source, Abbreviations abbreviations = Abbreviations::kReport,
                  bool each_line = false) {
  MemorySource input(source.data(), source.size());
  LineReader reader(input, LineEnds::kLineFeed);
  StringSink sink;
  DiagnosticLog log;
  OrderedDiagnostics diagnostics(log, Fingerprints::kNone);
  WorkItemCollector collector;
  diagnostics.AddObserver(&collector);
  EachLineObserver each;
  if (each_line) diagnostics.AddObserver(&each);
  ConversionLoopOptions options;
  options.threads = 1;
  options.line_end = "\n";
  options.converter.abbreviations = abbreviations;
  const ConversionLoopOutcome outcome = RunConversionLoop(
      reader, sink, options, [&](OutputSink& lines) { return diagnostics.MakeSink(lines); });
  EXPECT_FALSE(outcome.read_error);
  EXPECT_FALSE(outcome.write_error);
  return {sink.bytes(), collector.Finish()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A program with an item of every kind, and lines that are none.
const char kProgram[] =
    "CLEAR\n"
    "SELECT 1\n"
    "USE\n"
    "SELE 2\n"
    "nEXTRA = 0\n"
    "STORE 1 TO x\n"
    "ZAP\n"
    "ZAP\n"
    "SET DELETED ON\n"
    "RETURN\n";

TEST(WorkItems, EveryWarningLinePlaceholderAndWarnedAboutLine) {
  const Converted converted = Convert(kProgram);
  const std::vector<std::string> output = Lines(converted.output);
  const struct {
    const char* rule;
    long source_line;
    std::string text;
  } kExpected[] = {
      {"select-alias", 2, "*!!! " + PlainWarning("SELECT 1")},
      {"close-table-alias", 3, "*!!! " + PlainWarning("USE")},
      {"close-table-alias", 3, "* CLOSE TABLE ???"},
      {"abbreviated-keyword", 4, "SELE 2"},
      {"keyword-prefix", 5, "ENDFORRA = 0"},
      {"zap-removed", 7, "*!!! " + PlainWarning("ZAP")},
      {"zap-removed", 8, "*!!! " + PlainWarning("ZAP")},
  };
  ASSERT_EQ(converted.items.size(), std::size(kExpected)) << converted.output;
  std::set<std::uint64_t> fingerprints;
  for (std::size_t i = 0; i < converted.items.size(); ++i) {
    const WorkItem& item = converted.items[i];
    SCOPED_TRACE(kExpected[i].text);
    EXPECT_EQ(RuleId(item.rule), kExpected[i].rule);
    EXPECT_EQ(item.severity, Severity::kWarning);
    EXPECT_EQ(item.source_line, kExpected[i].source_line);
    EXPECT_EQ(item.text, kExpected[i].text);
    // Its line number is where the conversion wrote it, and it is open.
    ASSERT_GE(item.output_line, 1);
    EXPECT_EQ(output[static_cast<std::size_t>(item.output_line) - 1], item.text);
    EXPECT_EQ(item.line, item.output_line);
    EXPECT_FALSE(item.message.empty());
    fingerprints.insert(item.fingerprint);
  }
  EXPECT_EQ(converted.items[0].message, PlainWarning("SELECT 1"));
  // The two ZAP lines alike are two items.
  EXPECT_EQ(fingerprints.size(), converted.items.size());
}

TEST(WorkItems, AnExpandedAbbreviationIsNoItem) {
  const Converted converted = Convert("REST SCRE\nCLEAR\n", Abbreviations::kExpand);
  EXPECT_TRUE(converted.items.empty()) << converted.output;
}

// Edits of the output, by hand, and the items left open after each: by
// their texts, in order, and the lines they stand at.
TEST(WorkItems, OpenWhileTheirLinesStandAsWritten) {
  const Converted converted = Convert(kProgram);
  const std::vector<std::string> output = Lines(converted.output);
  auto line_of = [&](const std::string& text, int nth = 0) {
    for (std::size_t i = 0; i < output.size(); ++i) {
      if (output[i] == text && nth-- == 0) return i;
    }
    ADD_FAILURE() << text;
    return std::size_t{0};
  };
  const std::string select = "*!!! " + PlainWarning("SELECT 1");
  const std::string zap = "*!!! " + PlainWarning("ZAP");
  const struct {
    const char* what;
    std::function<void(std::vector<std::string>&)> edit;
    // The open items, by their index among the items, and where they stand.
    std::vector<std::pair<std::size_t, long>> open;
    // Whether pairing each item with the nearest line gives the same.
    bool nearest_alike = true;
  } kEdits[] = {
      {"none",
       [](std::vector<std::string>&) {},
       {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 8}, {6, 9}}},
      {"the select warning deleted",
       [&](std::vector<std::string>& lines) { lines.erase(lines.begin() + line_of(select)); },
       {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 7}, {6, 8}}},
      {"the placeholder replaced",
       [&](std::vector<std::string>& lines) {
         lines[line_of("* CLOSE TABLE ???")] = "CLOSE TABLE customer";
       },
       {{0, 2}, {1, 3}, {3, 5}, {4, 6}, {5, 8}, {6, 9}}},
      {"the shortened keyword written in full",
       [&](std::vector<std::string>& lines) { lines[line_of("SELE 2")] = "SELECT 2"; },
       {{0, 2}, {1, 3}, {2, 4}, {4, 6}, {5, 8}, {6, 9}}},
      {"a blank added at the end of a warning line",
       [&](std::vector<std::string>& lines) { lines[line_of(select)] += " "; },
       {{1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 8}, {6, 9}}},
      {"forty lines inserted at the top and three in the middle",
       [&](std::vector<std::string>& lines) {
         lines.insert(lines.begin() + line_of("SELE 2"), 3, "* checked by hand");
         lines.insert(lines.begin(), 40, "x = 1");
       },
       {{0, 42}, {1, 43}, {2, 44}, {3, 48}, {4, 49}, {5, 51}, {6, 52}}},
      {"the first of the two ZAP warnings deleted",
       [&](std::vector<std::string>& lines) { lines.erase(lines.begin() + line_of(zap)); },
       {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 8}}},
      {"both ZAP warnings deleted, one copy of theirs pasted far below",
       [&](std::vector<std::string>& lines) {
         lines.erase(lines.begin() + line_of(zap, 1));
         lines.erase(lines.begin() + line_of(zap));
         lines.insert(lines.end(), 30, "? 1");
         lines.push_back(zap);
       },
       // Which of the two it is stays open to choice: the diff takes the
       // first, the nearest line the second.
       {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 39}},
       false},
      {"a warning line moved above the line before it",
       [&](std::vector<std::string>& lines) {
         const std::size_t at = line_of("ENDFORRA = 0");
         std::swap(lines[at], lines[at - 1]);
       },
       // Paired in the order written, as a diff pairs lines: one of the two
       // is taken for removed and put in again.
       {{0, 2}, {1, 3}, {2, 4}, {4, 5}, {5, 8}, {6, 9}},
       false},
      {"everything deleted", [](std::vector<std::string>& lines) { lines.clear(); }, {}},
  };
  for (const auto& edit : kEdits) {
    SCOPED_TRACE(edit.what);
    std::vector<std::string> lines = output;
    edit.edit(lines);
    std::vector<WorkItem> items = converted.items;
    const long open = PlaceItems(items, Text(lines));
    std::vector<std::pair<std::size_t, long>> found;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].line != 0) found.emplace_back(i, items[i].line);
    }
    EXPECT_EQ(found, edit.open);
    EXPECT_EQ(open, static_cast<long>(edit.open.size()));
    EXPECT_EQ(OpenItems(items), open);
    if (!edit.nearest_alike) continue;
    std::vector<WorkItem> nearest = converted.items;
    PlaceItems(nearest, Text(lines), 0);
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(nearest[i].line, items[i].line) << i;
  }
}

TEST(WorkItems, OutputWithCarriageReturnsAndNoLastLineEnd) {
  Converted converted = Convert("SELECT 1\nZAP\n");
  ASSERT_EQ(converted.items.size(), 2u);
  EXPECT_EQ(PlaceItems(converted.items,
                       "*!!! " + PlainWarning("SELECT 1") + "\r\n*!!! " + PlainWarning("ZAP")),
            2);
  EXPECT_EQ(converted.items[1].line, 2);
}

// What changes the fingerprints: what an item is about and the lines
// around it, never where it stands.
TEST(WorkItems, FingerprintsFollowTheSourceNotLineNumbers) {
  const std::string program =
      "CLEAR\n"
      "SELECT 1\n"
      "? 'a'\n"
      "ZAP\n"
      "? 'b'\n"
      "SELECT 1\n"
      "? 'c'\n";
  auto fingerprints = [](const std::string& source) {
    std::vector<std::uint64_t> all;
    for (const WorkItem& item : Convert(source).items) all.push_back(item.fingerprint);
    return all;
  };
  const std::vector<std::uint64_t> before = fingerprints(program);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(std::set<std::uint64_t>(before.begin(), before.end()).size(), 3u);
  // Converted again: the same.
  EXPECT_EQ(fingerprints(program), before);
  // Lines added above, blank lines between, a new SELECT 1 elsewhere above.
  EXPECT_EQ(fingerprints("* header\nx = 1\n\n" + program), before);
  std::string blanks = program;
  blanks.insert(blanks.find("ZAP"), "\n\n");
  EXPECT_EQ(fingerprints(blanks), before);
  const std::vector<std::uint64_t> added = fingerprints("? 'z'\nSELECT 1\n? 'y'\n" + program);
  ASSERT_EQ(added.size(), 4u);
  EXPECT_EQ(std::vector<std::uint64_t>(added.begin() + 1, added.end()), before);
  // The line itself or a line next to it changed: that item's changes.
  std::string changed = program;
  changed.replace(changed.find("? 'b'"), 5, "? 'B'");
  const std::vector<std::uint64_t> after = fingerprints(changed);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_NE(after[1], before[1]);
  EXPECT_NE(after[2], before[2]);
  // Identical lines in identical surroundings still differ.
  const std::vector<std::uint64_t> twice = fingerprints("ZAP\nZAP\nZAP\n");
  EXPECT_EQ(std::set<std::uint64_t>(twice.begin(), twice.end()).size(), 3u);
  EXPECT_EQ(ItemId(Convert(program).items[0]).size(), 16u);
}

// Lines passed through untouched, taken together, leave the items as the
// same lines taken one by one do.
TEST(WorkItems, PassedLinesTogetherOrOneByOneAlike) {
  const std::string program = std::string("* top\n\nx = 1\n   \n") + kProgram +
                              "? 'a'\n\n? 'b'\nZAP\n\n\n? 'c'\nSELECT 1\n";
  const Converted together = Convert(program);
  const Converted each = Convert(program, Abbreviations::kReport, true);
  EXPECT_EQ(together.output, each.output);
  ASSERT_EQ(together.items.size(), each.items.size());
  ASSERT_EQ(together.items.size(), 9u);
  for (std::size_t i = 0; i < each.items.size(); ++i) {
    EXPECT_EQ(together.items[i].fingerprint, each.items[i].fingerprint) << i;
    EXPECT_EQ(together.items[i].output_line, each.items[i].output_line) << i;
    EXPECT_EQ(together.items[i].source_line, each.items[i].source_line) << i;
  }
}

// A long file with an item on every few lines: the collector holds only the
// items still waiting for their fingerprints, and its ledger, with little
// memory, keeps the others in its temporary file and gives them all back as
// a collector with room for all gives them. One that only counts them keeps
// none.
TEST(WorkItems, ALongFileKeepsFewItemsInMemory) {
  std::string program;
  for (int i = 0; i < 4000; ++i) program += "x = " + std::to_string(i) + "\nZAP\n\nSELECT 1\n";

  // Sees how many items the collector holds after each line.
  class HeldItems : public LineObserver {
   public:
    explicit HeldItems(const WorkItemCollector& items) : items_(items) {}
    void SourceLine(std::string_view) override {}
    void OutputLine(std::size_t, std::string_view, const LineOrigin&) override {}
    void EndSourceLine(const Diagnostic*, std::size_t) override {
      most_ = std::max(most_, items_.items_held());
    }
    bool TakesPassedLines() const override { return true; }
    std::size_t most() const { return most_; }

   private:
    const WorkItemCollector& items_;
    std::size_t most_ = 0;
  };

  auto convert = [&](std::size_t memory, std::size_t* most, bool* spilled, bool keep = true) {
    MemorySource input(program.data(), program.size());
    LineReader reader(input, LineEnds::kLineFeed);
    StringSink sink;
    DiagnosticLog log;
    OrderedDiagnostics diagnostics(log, Fingerprints::kNone);
    WorkItemCollector collector(memory);
    collector.set_keep_items(keep);
    HeldItems held(collector);
    diagnostics.AddOrderedObserver(&collector);
    diagnostics.AddOrderedObserver(&held);
    ConversionLoopOptions options;
    options.threads = 4;
    options.batch_bytes = 4096;
    options.line_end = "\n";
    RunConversionLoop(reader, sink, options,
                      [&](OutputSink& lines) { return diagnostics.MakeSink(lines); });
    *most = held.most();
    WorkItemLedger ledger = collector.TakeLedger();
    *spilled = ledger.spilled();
    std::vector<WorkItem> items;
    if (!keep) {
      EXPECT_EQ(ledger.size(), 8000u);
      EXPECT_FALSE(ledger.kept());
      EXPECT_TRUE(ledger.ReadAll(&items));
      return items;
    }
    EXPECT_FALSE(ledger.ReadAll(&items));
    return items;
  };
  std::size_t most = 0;
  bool spilled = false;
  const std::vector<WorkItem> small = convert(4096, &most, &spilled);
  EXPECT_LE(most, 2u);
  EXPECT_TRUE(spilled);
  const std::vector<WorkItem> large = convert(std::size_t{64} << 20, &most, &spilled);
  EXPECT_FALSE(spilled);
  EXPECT_TRUE(convert(4096, &most, &spilled, false).empty());
  EXPECT_FALSE(spilled);
  ASSERT_EQ(small.size(), 8000u);
  ASSERT_EQ(large.size(), small.size());
  for (std::size_t i = 0; i < small.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(small[i].fingerprint, large[i].fingerprint);
    EXPECT_EQ(small[i].rule, large[i].rule);
    EXPECT_EQ(small[i].severity, large[i].severity);
    EXPECT_EQ(small[i].message, large[i].message);
    EXPECT_EQ(small[i].text, large[i].text);
    EXPECT_EQ(small[i].source_text, large[i].source_text);
    EXPECT_EQ(small[i].output_line, large[i].output_line);
    EXPECT_EQ(small[i].source_line, large[i].source_line);
    EXPECT_EQ(small[i].line, small[i].output_line);
  }
}

}  // namespace
}  // namespace prg2zarvo
