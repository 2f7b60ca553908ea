// Drives the whole conversion of a block of memory, as the interactive run
// drives a file: line reader, converter, line writer, into a sink that keeps
// nothing.
#ifndef PRG2ZARVO_BENCH_CONVERT_BUFFER_H_
#define PRG2ZARVO_BENCH_CONVERT_BUFFER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/conversion_loop.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"

namespace prg2zarvo::bench {

// Counts the bytes written and drops them.
class CountingByteSink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t size) override {
    // Touch the bytes, as writing them to a file would.
    if (size > 0) checksum_ += static_cast<unsigned char>(data[size - 1]);
    bytes_ += size;
    return true;
  }
  SystemError error() const override { return SystemError(); }
  std::size_t bytes() const { return bytes_; }
  std::size_t checksum() const { return checksum_; }

 private:
  std::size_t bytes_ = 0;
  std::size_t checksum_ = 0;
};

// Converts `text` whole through the loop the interactive run uses, with
// `threads` conversion threads (0: as many as the run would take), which
// remember lines unless `remember_lines` is false; returns the number of
// bytes written.
inline std::size_t ConvertBuffer(std::string_view text, int threads = 0,
                                 bool remember_lines = true) {
  MemorySource source(text.data(), text.size());
  LineReader reader(source);
  CountingByteSink bytes;
  ConversionLoopOptions options;
  options.threads = threads;
  options.remember_lines = remember_lines;
  RunConversionLoop(reader, bytes, options);
  return bytes.bytes();
}

}  // namespace prg2zarvo::bench

#endif  // PRG2ZARVO_BENCH_CONVERT_BUFFER_H_
