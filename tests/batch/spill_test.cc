#include "batch/core/spill.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "convert/line_writer.h"

namespace prg2zarvo {
namespace {

// Reads a buffer back through a Reader, in pieces of `piece` bytes.
std::string ReadBack(const SpillBuffer& buffer, std::size_t piece) {
  SpillBuffer::Reader reader(buffer);
  std::string bytes;
  while (!reader.AtEnd()) {
    const std::size_t n = std::min<std::size_t>(piece, buffer.size() - bytes.size());
    if (!reader.ReadInto(n, bytes)) break;
  }
  EXPECT_FALSE(reader.error());
  return bytes;
}

TEST(SpillBuffer, GivesBackWhatWasAppendedWhereverItWasKept) {
  const struct {
    std::size_t limit;
    bool spills;
  } kCases[] = {{1, true}, {7, true}, {100, true}, {1 << 20, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.limit);
    SpillBuffer buffer(c.limit);
    std::string expected;
    for (int i = 0; i < 300; ++i) {
      // Pieces of every size, some longer than the limit, one longer than
      // what a Reader reads from the file at a time, and NULs.
      const std::size_t length = i == 150 ? 200000 : static_cast<std::size_t>(i % 13);
      const std::string piece = std::string(length, static_cast<char>('a' + i % 26)) +
                                std::string(1, '\0') + std::to_string(i);
      ASSERT_TRUE(buffer.Append(piece));
      expected += piece;
    }
    EXPECT_EQ(buffer.spilled(), c.spills);
    EXPECT_EQ(buffer.size(), expected.size());
    EXPECT_EQ(ReadBack(buffer, 1), expected);
    EXPECT_EQ(ReadBack(buffer, 5000), expected);
    StringSink sink;
    EXPECT_FALSE(buffer.CopyTo(sink));
    EXPECT_EQ(sink.bytes(), expected);

    // Moved, the bytes go with it; cleared, it starts again.
    SpillBuffer moved(std::move(buffer));
    EXPECT_EQ(ReadBack(moved, 64), expected);
    moved.Clear();
    EXPECT_TRUE(moved.empty());
    ASSERT_TRUE(moved.Append("again"));
    EXPECT_EQ(ReadBack(moved, 3), "again");
  }
}

// Sets TMPDIR to `value`, or unsets it when null.
void SetTemporaryDirectory(const char* value) {
#ifdef _WIN32
  _putenv_s("TMPDIR", value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv("TMPDIR", value, 1);
  } else {
    unsetenv("TMPDIR");
  }
#endif
}

TEST(SpillBuffer, FailsWhenTheTemporaryFileCannotBeMade) {
  const char* old = getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  SetTemporaryDirectory("/nonexistent-prg2zarvo-directory");
  SpillBuffer buffer(4);
  EXPECT_TRUE(buffer.Append("abc"));  // still in memory
  EXPECT_FALSE(buffer.Append("defgh"));
#ifdef _WIN32
  // Windows tells a missing directory from a missing file.
  EXPECT_EQ(buffer.error().kind(), ErrorKind::kPathNotFound);
#else
  EXPECT_EQ(buffer.error().kind(), ErrorKind::kNotFound);
#endif
  EXPECT_FALSE(buffer.Append("x"));
  EXPECT_EQ(SpillBuffer::Directory(), "/nonexistent-prg2zarvo-directory");
  SetTemporaryDirectory(old != nullptr ? saved.c_str() : nullptr);
}

}  // namespace
}  // namespace prg2zarvo
