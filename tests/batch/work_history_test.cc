// The history of the work left: its lines, the dates, and what --status
// says moved.
#include "batch/report/work_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/manifest.h"
#include "support/memory_disk.h"

namespace prg2zarvo {
namespace {

TEST(WorkHistory, LinesReadBackAndDamagedOnesLeftOut) {
  const std::vector<HistoryEntry> entries = {{"2027-01-03", 3030, 1900, 2310},
                                             {"2027-01-04", 2790, 1955, 2310}};
  const std::string text = SerializeHistory(entries);
  EXPECT_EQ(text, "prg2zarvo history 1\n2027-01-03 3030 1900 2310\n2027-01-04 2790 1955 2310\n");
  EXPECT_EQ(ParseHistory(text), entries);
  EXPECT_EQ(ParseHistory(text + "2027-01-05 1 2\n"      // a count missing
                                "2027-1-05 1 2 3\n"     // no date
                                "2027-01-05 1 2 3 4\n"  // one too many
                                "2027-01-05 -1 2 3\n"
                                "\n"
                                "2027-01-05 7 8 9"),  // the last line without its end
            (std::vector<HistoryEntry>{entries[0], entries[1], {"2027-01-05", 7, 8, 9}}));
  EXPECT_TRUE(ParseHistory("2027-01-03 1 2 3\n").empty());  // no header
}

TEST(WorkHistory, Dates) {
  const struct {
    std::int64_t seconds;
    const char* date;
  } kCases[] = {
      {0, "1970-01-01"},          {86399, "1970-01-01"},     {-1, "1969-12-31"},
      {951782400, "2000-02-29"},  {951868800, "2000-03-01"}, {1799020800, "2027-01-04"},
      {4107542400, "2100-03-01"},
  };
  for (const auto& c : kCases) EXPECT_EQ(DateOf(c.seconds), c.date) << c.seconds;
}

TEST(WorkHistory, WhatMovedSinceTheLastRun) {
  const struct {
    long open;
    std::vector<HistoryEntry> last;
    const char* line;
  } kCases[] = {
      {2790, {{"2027-01-03", 3030, 0, 1}}, "work left: 2,790, down 240 since 2027-01-03"},
      {12, {{"2027-01-03", 10, 0, 1}}, "work left: 12, up 2 since 2027-01-03"},
      {5, {{"2027-01-03", 5, 0, 1}}, "work left: 5, no change since 2027-01-03"},
      // Several output directories: their totals, since the latest run.
      {7,
       {{"2027-01-01", 4, 0, 1}, {"2027-01-02", 6, 0, 1}},
       "work left: 7, down 3 since 2027-01-02"},
      {7, {}, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(MovementLine(c.open, c.last), c.line);
}

// Two output directories, converted on different days: each day counts the
// latest of every directory up to it, from the first day both have one.
TEST(WorkHistory, DirectoriesTogetherDayByDay) {
  const std::vector<std::vector<HistoryEntry>> each = {
      {{"2027-01-01", 10, 0, 4}, {"2027-01-03", 6, 1, 4}, {"2027-01-03", 5, 2, 4}},
      {{"2027-01-02", 7, 1, 3}, {"2027-01-04", 0, 3, 3}},
      {},
  };
  EXPECT_EQ(CombineHistories(each), (std::vector<HistoryEntry>{{"2027-01-02", 17, 1, 7},
                                                               {"2027-01-03", 12, 3, 7},
                                                               {"2027-01-04", 5, 5, 7}}));
  EXPECT_TRUE(CombineHistories({}).empty());

  std::string chart;
  AppendBurnDown(CombineHistories(each), chart);
  EXPECT_NE(chart.find("<h2 id=\"burn-down\">"), std::string::npos);
  EXPECT_NE(chart.find("<svg"), std::string::npos);
  EXPECT_NE(chart.find("2027-01-02: 17 open items, 1 of 7 outputs finished"), std::string::npos);
  std::string none;
  AppendBurnDown({}, none);
  EXPECT_TRUE(none.empty());
  // Only the last runs are charted.
  std::vector<HistoryEntry> many;
  for (int day = 1; day <= 31; ++day) {
    many.push_back(
        {"2027-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day), day, 0, 1});
  }
  std::string last;
  AppendBurnDown(many, last);
  EXPECT_EQ(last.find("2027-01-01:"), std::string::npos);
  EXPECT_NE(last.find("2027-01-02:"), std::string::npos);
  EXPECT_NE(last.find("2027-01-31:"), std::string::npos);
}

// A run's entries saved beside its outputs: appended to the history of each
// directory that has a state folder, the oldest dropped past the runs kept,
// and an old history left whole when the new one cannot be written.
TEST(WorkHistory, SavedToEachDirectoryWithAState) {
  test_support::MemoryDisk disk;
  const RootedPath a{"a", ""};
  const RootedPath b{"b", ""};
  disk.MakeDirectories(StateFolder(a));
  const std::string history = StatePath(a, kHistoryName).Whole();
  const auto run = [&disk, &a, &b](const char* date) {
    WorkHistory work(disk);
    for (const RootedPath* place : {&a, &b}) {
      SourceFile file;
      file.output_directory = place->root;
      file.output_place = *place;
      file.output_name = "x.pgm";
      FileResult result;
      result.work_left = 4;
      work.Add(file, result);
    }
    return std::make_pair(work.Save(date, 0644), work.LastEntries());
  };

  EXPECT_TRUE(run("2027-01-03").first.empty());
  const auto [errors, last] = run("2027-01-04");
  EXPECT_TRUE(errors.empty());
  std::vector<HistoryEntry> saved = ParseHistory(disk.Read(history));
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1].date, "2027-01-04");
  EXPECT_EQ(saved[1].open, 4);
  EXPECT_EQ(disk.Read(StatePath(b, kHistoryName).Whole()), "<none>");
  // What this run is compared with: the run before, a directory without a
  // history left out.
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].date, "2027-01-03");

  saved.assign(kHistoryRuns, saved[0]);
  disk.Write(history, SerializeHistory(saved));
  run("2027-01-05");
  saved = ParseHistory(disk.Read(history));
  ASSERT_EQ(saved.size(), kHistoryRuns);
  EXPECT_EQ(saved.back().date, "2027-01-05");

  const std::string before = disk.Read(history);
  disk.room = 10;
  EXPECT_EQ(run("2027-01-06").first,
            (std::vector<std::string>{"prg2zarvo: a/.prg2zarvo/history: " +
                                      ErrorText(SystemError(ErrorKind::kDiskFull))}));
  EXPECT_EQ(disk.Read(history), before);
}

}  // namespace
}  // namespace prg2zarvo
