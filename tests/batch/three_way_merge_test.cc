/*
 * Merges small texts with MergeThreeWays and compares the whole result. A conflict still counts as
 * merged: only clean turns false, and the text carries the markers. When merged is false, the text
 * is empty and error gives the reason.
 */
#include "batch/core/three_way_merge.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

// The first label follows the opening marker and the second the closing one; the base label
// appears in none of the expected texts.
const MergeLabels kLabels = {"edited X.pgm", "converted from X.prg", "base of X.pgm"};

// Line ends come out as the texts have them, CR LF byte for byte; a
// conflict is marked as git marks it; a last line without a line end stays
// so where it merges cleanly.
TEST(ThreeWayMerge, CleanMergesAndConflictsKeepTheLineEnds) {
  // Markers take the line end of the text around them, CR LF in the CR LF case. Where the
  // conflicting last lines have no end, each gets a line feed so that the next marker starts its
  // own line.
  const struct {
    const char* name;
    std::string base, ours, theirs;
    bool clean;
    std::string merged;
  } kCases[] = {
      {"changes far apart, LF", "a\nb\nc\nd\ne\nf\n", "A\nb\nc\nd\ne\nf\n", "a\nb\nc\nd\ne\nF\n",
       true, "A\nb\nc\nd\ne\nF\n"},
      {"changes far apart, CR LF", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n",
       "A\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", "a\r\nb\r\nc\r\nd\r\ne\r\nF\r\n", true,
       "A\r\nb\r\nc\r\nd\r\ne\r\nF\r\n"},
      {"a line deleted, a line added", "w\nx\ny\nz\n", "x\ny\nz\n", "w\nx\ny\nz\nnew\n", true,
       "x\ny\nz\nnew\n"},
      {"both the same change", "a\nb\n", "a\nB\n", "a\nB\n", true, "a\nB\n"},
      {"no last line end", "a\nb\nc", "a2\nb\nc", "a\nb\nC", true, "a2\nb\nC"},
      {"the same line, CR LF", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n", "a\r\nb2\r\nc\r\n", false,
       "a\r\n<<<<<<< edited X.pgm\r\nB\r\n=======\r\nb2\r\n>>>>>>> converted from X.prg\r\n"
       "c\r\n"},
      {"the last line, without its end", "a\nb\nc", "a\nb\nC", "a\nb\nc2", false,
       "a\nb\n<<<<<<< edited X.pgm\nC\n=======\nc2\n>>>>>>> converted from X.prg\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const MergeOutcome outcome = MergeThreeWays(c.base, c.ours, c.theirs, kLabels);
    ASSERT_TRUE(outcome.merged) << outcome.error;
    EXPECT_EQ(outcome.clean, c.clean);
    EXPECT_EQ(outcome.text, c.merged);
  }
}

TEST(ThreeWayMerge, TextHoldingANulByteIsNotMerged) {
  // The length 4 keeps the bytes from the NUL on, where a plain literal would be cut to two.
  const MergeOutcome outcome =
      MergeThreeWays(std::string("a\n\0\n", 4), std::string("A\n\0\n", 4), "a\n", kLabels);
  EXPECT_FALSE(outcome.merged);
  EXPECT_EQ(outcome.text, "");
  EXPECT_EQ(outcome.error, "it holds a NUL byte, which a merge of lines cannot take");
}

}  // namespace
}  // namespace prg2zarvo
