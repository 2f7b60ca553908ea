// The work items a conversion leaves in an output: each warning line and
// placeholder it writes, and each output line a warning is about (a
// shortened keyword left as it was, a keyword taken from a longer word).
// An item is open while its line stands in the output as it was written,
// done once a person removed or changed it. Items are known by a
// fingerprint made from what they are about, never from line numbers, so
// that one item keeps its name across edits above it and across
// conversions.
#ifndef PRG2ZARVO_BATCH_COLLECT_WORK_ITEMS_H_
#define PRG2ZARVO_BATCH_COLLECT_WORK_ITEMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "batch/core/diagnostic.h"
#include "batch/core/item_places.h"
#include "batch/core/spill.h"
#include "batch/core/work_item.h"
#include "platform/file.h"
#include "rules/rule.h"

namespace prg2zarvo {

// The items of a conversion, a record each in a spill buffer, so that the
// items of a long file take no more memory than the buffer's until they are
// read back (for a report, a page, --status or a merge).
class WorkItemLedger {
 public:
  explicit WorkItemLedger(std::size_t memory_limit = kDefaultSpillMemory)
      : records_(memory_limit) {}

  // Appends `item` (neither its line, which is where the item is found, nor
  // its fingerprint, which ReadAll makes of `line_key` and the number of
  // items before it with the same key: a run that only counts the items
  // keeps none of their keys in memory).
  void Add(const WorkItem& item, std::uint64_t line_key);
  // Counts one more item without keeping it: the ledger then only counts.
  void Count();
  std::size_t size() const { return count_; }
  // False once an item was only counted.
  bool kept() const { return kept_; }
  // The first failure to keep a record; none while all were kept.
  SystemError error() const { return records_.error(); }
  bool spilled() const { return records_.spilled(); }

  // Appends every item to `items`, in order, each open at the line it was
  // written at. Returns the failure of a read of the spill, or an error
  // when the items were only counted.
  SystemError ReadAll(std::vector<WorkItem>* items) const;

 private:
  SpillBuffer records_;
  std::size_t count_ = 0;
  bool kept_ = true;
};

// Watches a conversion (as an observer of its DiagnosticCollector) and
// collects its items in the order of the output lines. Only the items of
// the lines still to be seen for their fingerprints are held in memory;
// the others go to a ledger.
class WorkItemCollector : public LineObserver {
 public:
  explicit WorkItemCollector(std::size_t memory_limit = kDefaultSpillMemory)
      : ledger_(memory_limit) {}

  void SourceLine(std::string_view text) override;
  void OutputLine(std::size_t blank_count, std::string_view text,
                  const LineOrigin& origin) override;
  void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) override;
  // Lines passed through untouched hold no item: only where they are and
  // the texts around items matter.
  bool TakesPassedLines() const override { return true; }
  void SeePassedLines(const PassedLines& lines) override;
  // Only warning lines, placeholders and output statements can be items.
  bool NeedsOutputLines(LineKind kind, bool output_statement) const override {
    return kind == LineKind::kWarning || kind == LineKind::kPlaceholder || output_statement;
  }
  void SkipOutputLines(std::size_t count) override { output_line_ += static_cast<long>(count); }
  // Lines with no diagnostic, warning line or placeholder hold no item.
  bool TakesQuietLines() const override { return true; }
  void SeeQuietLines(const QuietLines& lines) override;
  bool NeedsTexts() const override { return keep_items_; }

  // The items, once the last line was seen, each open at the line it was
  // written at (see also TakeLedger).
  std::vector<WorkItem> Finish();
  // The ledger of the items, once the last line was seen.
  WorkItemLedger TakeLedger();

  // On unless set: off, the items are only counted (for a run that wants
  // no more than their number), and the ledger holds none of them. Set
  // before the lines are shown.
  void set_keep_items(bool keep) { keep_items_ = keep; }
  // Where each item was written goes to `places` too (null: nowhere).
  void set_places(ItemPlaces* places) { places_ = places; }

  // How many items are held in memory now, waiting for their fingerprints.
  std::size_t items_held() const { return held_; }

 private:
  // Gives the items held their fingerprints, now that the source line not
  // blank after theirs (`next`, trimmed) is known, and moves them to the
  // ledger.
  void Seal(std::string_view next);

  long source_line_ = 0;
  long output_line_ = 0;
  std::string current_source_;  // as read
  std::string last_source_;     // the last source line not blank, trimmed
  // The lines written for the current source line, and which of them is
  // its output statement (-1: none).
  struct Written {
    std::string text;
    long line = 0;
    LineKind kind = LineKind::kStatement;
    Rule rule = Rule::kNone;
  };
  // Reused from line to line, so that their texts keep their room: only the
  // first `written_count_` are the current line's.
  std::vector<Written> written_;
  std::size_t written_count_ = 0;
  long statement_index_ = -1;
  // The items with no fingerprint yet; `previous_` holds the last source
  // line not blank before each one's. Reused, so that their texts keep
  // their room: only the first `held_` are current.
  std::vector<WorkItem> items_;
  std::vector<char> kinds_;  // of each item's line: 'w'arning, 'p'laceholder, 's'tatement
  std::vector<std::string> previous_;
  std::size_t held_ = 0;
  std::string key_;  // what a fingerprint is made from
  bool keep_items_ = true;
  ItemPlaces* places_ = nullptr;
  WorkItemLedger ledger_;
};

// The text of an item's fingerprint: 16 lower-case hex digits.
std::string ItemId(const WorkItem& item);

// Above this many cells (items by output lines that hold an item's text)
// PlaceItems pairs them as PairNearest does, not by a table. The table
// keeps a bit a cell (256 KB at most) and two rows of counts.
inline constexpr std::size_t kMostPairingCells = std::size_t{1} << 21;

// Finds each item in `output` (the output's text as it stands, lines ending
// in a line feed, a carriage return ahead of it belonging to the line end)
// and sets its `line`, 0 when it is done. Items are paired with the lines
// that hold their texts as a diff pairs lines: as many as can be, in the
// order of both, never by line number alone, so that lines added or taken
// away around an item do not matter. A file with more than `most_cells`
// such pairs to weigh has each item take the nearest line of its text after
// the line the item before it took, searched outward from where it was
// written, shifted by how far the items before it moved. Returns the
// number of open items.
long PlaceItems(std::vector<WorkItem>& items, std::string_view output,
                std::size_t most_cells = kMostPairingCells);

// The number of open items.
long OpenItems(const std::vector<WorkItem>& items);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_COLLECT_WORK_ITEMS_H_
