// The blocks a BlockReader cuts: together exactly the source, each ending
// where a line ends, and each lying within its pages as its bytes lie within
// the source's, whatever the line reader had buffered before.
#include "convert/line_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/byte_stream.h"
#include "text/page_memory.h"

namespace prg2zarvo {
namespace {

// Lines of many lengths, some longer than a block, so that cuts fall at
// every place within a page.
std::string Lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text.append(i % 97 == 0 ? 9000 : 1 + i * 37 % 211, static_cast<char>('A' + i % 26));
    text += "\r\n";
  }
  return text;
}

TEST(BlockReader, BlocksLieInTheirPagesAsTheSourceDoes) {
  const std::string source_text = Lines(3000);
  struct Case {
    std::size_t reader_buffer;
    std::size_t lines_read_first;  // by the line reader, before any block
    std::size_t block_bytes;
  };
  const Case cases[] = {{16, 0, 1}, {4096, 3, 5000}, {1000, 10, 300}, {1 << 16, 100, 1 << 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reader_buffer) + " " + std::to_string(c.lines_read_first) + " " +
                 std::to_string(c.block_bytes));
    MemorySource source(source_text.data(), source_text.size());
    LineReader reader(source, LineEnds::kDos, c.reader_buffer);
    std::string joined;
    std::string_view line;
    for (std::size_t i = 0; i < c.lines_read_first; ++i) {
      ASSERT_TRUE(reader.ReadLine(&line));
      joined.append(line);
      joined += "\r\n";
    }
    BlockReader blocks(reader, c.block_bytes);
    ByteBuffer block;
    SystemError error;
    bool end = false;
    while (!end) {
      end = blocks.ReadBlock(block, &error);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % kPageBytes,
                joined.size() % kPageBytes);
      if (!end) {
        ASSERT_GT(block.size(), 1u);
        EXPECT_EQ(block.view().substr(block.size() - 2), "\r\n");
      }
      joined.append(block.view());
    }
    EXPECT_FALSE(error);
    EXPECT_EQ(joined, source_text);
  }
}

}  // namespace
}  // namespace prg2zarvo
