// The work left, run after run: each output directory's state folder keeps
// a short history of the conversion runs into it (the date, the open work
// items and the finished outputs of the files the run had there), so that
// --status can say what moved since the last run, and the review site can
// draw it.
#ifndef PRG2ZARVO_BATCH_REPORT_WORK_HISTORY_H_
#define PRG2ZARVO_BATCH_REPORT_WORK_HISTORY_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/core/file_result.h"
#include "platform/disk.h"
#include "platform/paths.h"

namespace prg2zarvo {

inline constexpr std::string_view kHistoryName = "history";
// The runs a history keeps: the latest.
inline constexpr std::size_t kHistoryRuns = 100;

struct HistoryEntry {
  std::string date;  // YYYY-MM-DD, UTC
  long open = 0;
  long finished = 0;
  long outputs = 0;
  // Which outputs were counted: the sum of the hashes of their names in the
  // directory, the same whatever their order; 0 when not known (an entry of
  // an older history).
  std::uint64_t files = 0;
  friend bool operator==(const HistoryEntry& a, const HistoryEntry& b) {
    return a.date == b.date && a.open == b.open && a.finished == b.finished &&
           a.outputs == b.outputs && a.files == b.files;
  }
};

// One line per run: "DATE OPEN FINISHED OUTPUTS FILES" (FILES in hex, left
// out when not known), after a header line.
std::string SerializeHistory(const std::vector<HistoryEntry>& entries);
// Reads what SerializeHistory wrote; lines it cannot read are left out.
std::vector<HistoryEntry> ParseHistory(std::string_view text);

// The date of `seconds` since 1970 (UTC), as YYYY-MM-DD.
std::string DateOf(std::int64_t seconds);
// Today's date, UTC.
std::string Today();

// "work left: N, down M since DATE" (or up, or no change): what moved since
// `last`; empty when `last` is empty.
std::string MovementLine(long open, const std::vector<HistoryEntry>& last);

// The histories `each` (one for each output directory) together, as
// WorkHistory::Runs says; from the first date every directory with a
// history has an entry, so that each date counts the same directories.
std::vector<HistoryEntry> CombineHistories(const std::vector<std::vector<HistoryEntry>>& each);

// Appends the review site's chart of the open work items, run by run (the
// last kChartedRuns), as inline SVG; nothing without runs.
inline constexpr std::size_t kChartedRuns = 30;
void AppendBurnDown(const std::vector<HistoryEntry>& runs, std::string& out);

// Sees each file's result and keeps, per output directory, the open items
// and finished outputs of the run's files there. The histories are read and
// written on `disk`.
class WorkHistory {
 public:
  explicit WorkHistory(Disk& disk = SystemDisk()) : disk_(disk) {}

  void Add(const SourceFile& file, const FileResult& result);

  // For each directory, the last entry of its history that counted the same
  // outputs as this run: a run over part of a directory compares with an
  // earlier run over that part, not with the whole. Empty unless every
  // directory of the run has one, so that a movement is never made of
  // counts of different files.
  std::vector<HistoryEntry> LastEntries() const;
  // The histories of the directories together, a day at a time: for each
  // date any of them has, the totals of each directory's last entry on or
  // before it, in the order of the dates. Only the entries that counted the
  // same outputs as this run are taken (as LastEntries takes them), so that
  // a run over part of a directory, or over more of it, never shows as the
  // work moving.
  std::vector<HistoryEntry> Runs() const;
  // Appends today's entry to each directory's history; the error lines of
  // those that could not be written. A directory without a state folder
  // (nothing was written there) gets none.
  std::vector<std::string> Save(const std::string& date, unsigned mode) const;

 private:
  struct Directory {
    RootedPath place;
    std::string shown;
    HistoryEntry totals;
  };
  Disk& disk_;
  std::map<std::string, Directory> directories_;  // by the directory as shown
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_WORK_HISTORY_H_
