#include "batch/state/rename_detection.h"

#include <gtest/gtest.h>

namespace prg2zarvo {
namespace {

TEST(LineSimilarity, CountsSharedLinesOnceEach) {
  const struct {
    const char* a;
    const char* b;
    double similarity;
  } kCases[] = {
      {"", "", 0},
      {"x\n", "", 0},
      {"a\nb\n", "a\nb\n", 1},
      {"a\nb\n", "b\na\n", 1},              // order does not matter
      {"a\na\nb\n", "a\nc\nd\n", 1.0 / 3},  // a line shared as often as both hold it
      {"a\nb", "a\nb\n", 0.5},              // the line end is part of the line
      {"a\r\nb\r\n", "a\nb\n", 0},          // and so are CR LF line ends
      {"a\nb\nc\nd\n", "a\nb\nx\ny\n", 0.5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + "|" + c.b);
    EXPECT_DOUBLE_EQ(LineSimilarity(c.a, c.b), c.similarity);
    EXPECT_DOUBLE_EQ(LineSimilarity(c.b, c.a), c.similarity);
  }
}

}  // namespace
}  // namespace prg2zarvo
