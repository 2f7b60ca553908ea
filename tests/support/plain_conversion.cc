/*
 * Runs a whole input through reader, converter and writer in memory and returns the bytes written.
 */
#include "support/plain_conversion.h"

#include <gtest/gtest.h>

#include "convert/converter.h"

namespace prg2zarvo::test_support {

std::string ConvertPlainly(std::string_view input, LineEnds line_ends, std::size_t reader_buffer,
                           std::size_t writer_buffer) {
  MemorySource source(input.data(), input.size());
  LineReader reader(source, line_ends, reader_buffer);
  StringSink sink;
  LineWriter writer(sink, line_ends == LineEnds::kDos ? "\r\n" : "\n", writer_buffer);
  Converter converter(writer);
  std::string line;
  while (!reader.AtEnd()) {
    EXPECT_TRUE(reader.ReadLine(line));
    converter.ConvertLine(line);
  }
  // The writer buffers its output, so the sink is sure to hold all of it only after the flush.
  EXPECT_TRUE(writer.Flush());
  return sink.bytes();
}

}  // namespace prg2zarvo::test_support
