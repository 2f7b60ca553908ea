/*
 * Converts text wholly in memory, from a source over the input to a string sink, and returns the
 * bytes written. The two helpers run a single statement through the same path and take the output
 * apart.
 */
#include "support/plain_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
  // The writer buffers, so the sink has the whole output only after this.
  EXPECT_TRUE(writer.Flush());
  return sink.bytes();
}

std::vector<std::string> PlainLines(std::string_view statement) {
  std::vector<std::string> lines;
  const std::string output = ConvertPlainly(std::string(statement) + "\r\n");
  std::string_view converted = output;
  while (!converted.empty()) {
    const std::size_t end = converted.find("\r\n");
    lines.emplace_back(converted.substr(0, end));
    // A last line without a line end is taken whole and ends the loop.
    converted.remove_prefix(end == std::string_view::npos ? converted.size() : end + 2);
  }
  return lines;
}

std::string PlainWarning(std::string_view statement) {
  constexpr std::string_view kMark = "*!!! ";
  const std::string converted = ConvertPlainly(std::string(statement) + "\r\n");
  std::string_view line = converted;
  line = line.substr(0, line.find("\r\n"));
  // In a line that is empty or all spaces the search gives npos, which min() cuts to the line's
  // size.
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  EXPECT_EQ(line.substr(0, kMark.size()), kMark) << "no warning line for " << statement;
  // EXPECT_EQ does not stop the test, so a line without the mark gets here and is returned uncut.
  if (line.substr(0, kMark.size()) == kMark) line.remove_prefix(kMark.size());
  return std::string(line);
}

}  // namespace prg2zarvo::test_support
