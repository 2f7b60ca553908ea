// The conflict regions a review page shows, and a file's state line.
#include "batch/report/work_listing.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

TEST(WorkListing, ConflictRegionsAsTheOutputHoldsThem) {
  const std::string text =
      "a\r\n<<<<<<< edited A.pgm\r\nx\r\n=======\r\ny\r\n>>>>>>> converted from A.prg\r\nb\r\n"
      "<<<<<<< edited A.pgm\r\nz\r\n";  // the last one never closed
  const std::vector<ConflictRegion> regions = ConflictRegionsOf(text);
  // An ASSERT, because indexing a shorter vector below would run past its end.
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].line, 2);
  // The text keeps both marker lines, and each CR LF comes out as a single line feed.
  EXPECT_EQ(regions[0].text, "<<<<<<< edited A.pgm\nx\n=======\ny\n>>>>>>> converted from A.prg\n");
  // Counted from 1 over the whole text: the first region covers 2 to 6 and "b" is 7.
  EXPECT_EQ(regions[1].line, 8);
  EXPECT_EQ(regions[1].text, "<<<<<<< edited A.pgm\nz\n");
  // Six marks do not open a region; the markers above have seven.
  EXPECT_TRUE(ConflictRegionsOf("a\n<<<<<<x\n").empty());

  std::string long_one = "<<<<<<< edited A.pgm\n";
  for (int i = 0; i < 500; ++i) long_one += "line\n";
  long_one += ">>>>>>> converted from A.prg\n<<<<<<< edited A.pgm\n";
  const std::vector<ConflictRegion> cut = ConflictRegionsOf(long_one);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_TRUE(cut[0].cut);
  // The opening marker uses up one of the kShownConflictLines, hence the minus one.
  EXPECT_EQ(cut[0].text.size(), std::string("<<<<<<< edited A.pgm\n").size() +
                                    (kShownConflictLines - 1) * std::string("line\n").size());
  // Lines cut from the text still count: marker 1, rows 2 to 501, closing marker 502.
  EXPECT_EQ(cut[1].line, 503);
  EXPECT_FALSE(cut[1].cut);
}

TEST(WorkListing, StateLines) {
  // The count chooses between finished and unfinished, but kConflict puts its own word there;
  // kEdited and kMerged append the note on hand edits.
  const struct {
    FileStatus status;
    long open;
    const char* line;
  } kCases[] = {
      {FileStatus::kUnchanged, 0, "prg2zarvo: app/A.pgm: finished"},
      {FileStatus::kConverted, 1, "prg2zarvo: app/A.pgm: unfinished, 1 open item"},
      {FileStatus::kEdited, 2140,
       "prg2zarvo: app/A.pgm: unfinished, 2,140 open items, edited by hand"},
      {FileStatus::kMerged, 0, "prg2zarvo: app/A.pgm: finished, edited by hand"},
      {FileStatus::kConflict, 3, "prg2zarvo: app/A.pgm: conflict, 3 open items"},
  };
  for (const auto& c : kCases) {
    FileResult result;
    result.output_path = "app/A.pgm";
    result.status = c.status;
    result.work_left = c.open;
    EXPECT_EQ(FileStateLine(result), c.line);
  }
  // Status and count keep their defaults here, which must not read as finished.
  FileResult failed;
  failed.output_path = "app/A.pgm";
  EXPECT_EQ(FileStateLine(failed), "");  // nothing counted
}

}  // namespace
}  // namespace prg2zarvo
