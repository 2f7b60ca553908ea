// The history of the work left: its lines, the dates, and what --status
// says moved.
#include "batch/work_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      {0, "1970-01-01"},
      {86399, "1970-01-01"},
      {-1, "1969-12-31"},
      {951782400, "2000-02-29"},
      {951868800, "2000-03-01"},
      {1799020800, "2027-01-04"},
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
      {7, {{"2027-01-01", 4, 0, 1}, {"2027-01-02", 6, 0, 1}}, "work left: 7, down 3 since 2027-01-02"},
      {7, {}, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(MovementLine(c.open, c.last), c.line);
}

}  // namespace
}  // namespace prg2zarvo
