// The run's report files, against a disk in memory: each replaces the old
// one whole, flushed, or leaves it as it was.
#include "batch/report/report_outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_disk.h"

namespace prg2zarvo {
namespace {

using test_support::MemoryDisk;

TEST(ReportOutputs, EachReportReplacesTheOldOneWholeOrNotAtAll) {
  const std::string full = ErrorText(SystemError(ErrorKind::kDiskFull));
  const std::vector<ReportRequest> requests = {{"r/run.json", ReportFormat::kJson},
                                               {"r/run.sarif", ReportFormat::kSarif}};
  struct Case {
    const char* name;
    std::size_t room;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"room for both", static_cast<std::size_t>(-1), {}},
      {"no room", 0,
       {"prg2zarvo: r/run.json: " + full, "prg2zarvo: r/run.sarif: " + full}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.Write("r/run.json", "old json");
    disk.Write("r/run.sarif", "old sarif");
    disk.room = c.room;
    ReportOutputs reports(disk);
    reports.Open(requests, false, SarifLinks());
    EXPECT_EQ(reports.writers().size(), 2u);
    EXPECT_EQ(reports.Finish(Summary(), {}, 0644), c.errors);
    // A report left behind by a run that was killed is swept first.
    ASSERT_FALSE(disk.log.empty());
    EXPECT_EQ(disk.log[0], "sweep r");
    if (c.errors.empty()) {
      EXPECT_EQ(disk.Read("r/run.json").rfind("{", 0), 0u);
      EXPECT_NE(disk.Read("r/run.sarif").find("\"version\": \"2.1.0\""), std::string::npos)
          << disk.Read("r/run.sarif");
      // Each is flushed before it replaces the old one.
      EXPECT_EQ(std::vector<std::string>(disk.log.end() - 4, disk.log.end()),
                (std::vector<std::string>{"flush r/run.json", "rename r/run.json",
                                          "flush r/run.sarif", "rename r/run.sarif"}));
    } else {
      EXPECT_EQ(disk.Read("r/run.json"), "old json");
      EXPECT_EQ(disk.Read("r/run.sarif"), "old sarif");
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
