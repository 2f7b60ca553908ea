// The plain conversion, the reference the other ways of converting are
// checked against: one reader, one converter, one writer, line by line.
#ifndef PRG2ZARVO_TESTS_SUPPORT_PLAIN_CONVERSION_H_
#define PRG2ZARVO_TESTS_SUPPORT_PLAIN_CONVERSION_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/line_reader.h"
#include "convert/line_writer.h"

namespace prg2zarvo::test_support {

// The output file for `input`, its lines read with `line_ends` and written
// with the matching line end, through buffers of the sizes given.
std::string ConvertPlainly(std::string_view input, LineEnds line_ends = LineEnds::kDos,
                           std::size_t reader_buffer = LineReader::kDefaultBufferSize,
                           std::size_t writer_buffer = LineWriter::kDefaultBufferSize);

// The text of the warning line the plain conversion writes first for the
// one-line program `statement`, without its indent and "*!!! " mark: what
// the diagnostic of that line says. Tests of the front ends compute the
// statement table's texts so, and leave checking them to the table's tests.
std::string PlainWarning(std::string_view statement);

// Every line the plain conversion writes for the one-line program
// `statement`, without line ends.
std::vector<std::string> PlainLines(std::string_view statement);

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_PLAIN_CONVERSION_H_
