// The conversion loop when a read or a write fails part way, on one thread
// and on several with small batches. A source that fails after some bytes
// must give the conversion of the lines it completed, and report the failure
// and their count; a sink that takes only some bytes must hold exactly the
// first of the bytes the whole conversion writes, and report the failure.
// The input's hash chooses which fails, where, and the buffer, thread and
// batch sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion_loop.h"
#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"

namespace prg2zarvo {
namespace {

constexpr SystemError kReadFault(ErrorKind::kInputOutput);
constexpr SystemError kFull(ErrorKind::kDiskFull);

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "loop_failure_fuzzer: %s\n", what);
  std::abort();
}

// Gives the first `good` bytes of `bytes`, then fails as a broken device does.
class FailingSource : public ByteSource {
 public:
  FailingSource(std::string_view bytes, std::size_t good) : bytes_(bytes), good_(good) {}

  long Read(char* buffer, std::size_t size) override {
    if (pos_ >= good_) {
      if (good_ >= bytes_.size()) return 0;
      return -1;
    }
    const std::size_t n = std::min(size, std::min(good_, bytes_.size()) - pos_);
    bytes_.copy(buffer, n, pos_);
    pos_ += n;
    return static_cast<long>(n);
  }
  SystemError error() const override { return kReadFault; }

 private:
  std::string_view bytes_;
  std::size_t good_;
  std::size_t pos_ = 0;
};

// Keeps the first `room` bytes written to it; a write that does not fit
// fails as a full disk after keeping what fits.
class FullSink : public ByteSink {
 public:
  explicit FullSink(std::size_t room) : room_(room) {}

  bool Write(const char* data, std::size_t size) override {
    const std::size_t n = std::min(size, room_ - bytes_.size());
    bytes_.append(data, n);
    return n == size;
  }
  SystemError error() const override { return kFull; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::size_t room_;
  std::string bytes_;
};

std::string ConvertLines(const std::vector<std::string>& lines) {
  StringSink bytes;
  LineWriter writer(bytes);
  Converter converter(writer);
  for (const std::string& line : lines) converter.ConvertLine(line);
  Check(writer.Flush(), "writing to memory failed");
  return bytes.bytes();
}

void CheckLoop(std::string_view input, const ConversionLoopOptions& options,
               std::size_t reader_buffer, bool read_fails, std::size_t where) {
  // The lines the source completes: all of them, or those ahead of the
  // failed read.
  const std::size_t good = read_fails ? std::min(where, input.size()) : input.size();
  const bool fails = read_fails && good < input.size();
  LineReader reference(input.substr(0, good), LineEnds::kDos, fails ? kReadFault : SystemError());
  std::vector<std::string> lines;
  std::string_view line;
  while (!reference.AtEnd() && reference.ReadLine(&line)) lines.emplace_back(line);
  const std::string expected = ConvertLines(lines);

  FailingSource source(input, good);
  LineReader reader(source, LineEnds::kDos, reader_buffer);
  const std::size_t room = read_fails ? expected.size() : std::min(where, expected.size());
  FullSink sink(room);
  const ConversionLoopOutcome outcome = RunConversionLoop(reader, sink, options);

  if (read_fails) {
    Check(!outcome.write_error, "a write failed on a sink with room");
    Check(outcome.read_error == (fails && reference.error() ? kReadFault : SystemError()),
          "the failed read is not reported as it happened");
    Check(outcome.lines == static_cast<long>(lines.size()),
          "the lines converted ahead of the failed read are miscounted");
    Check(sink.bytes() == expected, "the output ahead of the failed read is not the conversion");
  } else {
    const bool full = room < expected.size();
    Check(!outcome.read_error, "a read failed on a good source");
    Check(outcome.write_error == (full ? kFull : SystemError()),
          "the failed write is not reported");
    Check(outcome.failed_line >= 0 && outcome.failed_line <= static_cast<long>(lines.size()),
          "the failed write is placed on a line that does not exist");
    Check(sink.bytes() == expected.substr(0, room),
          "the output on a full disk is not the start of the conversion");
  }
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool read_fails = hash & 1;
  // Somewhere in the input or in its output, which is rarely much longer.
  const std::size_t where = static_cast<std::size_t>((hash >> 1) % (2 * size + 2));
  const std::size_t reader_buffer = 1 + (hash >> 20) % 16;

  prg2zarvo::ConversionLoopOptions one_thread;
  one_thread.threads = 1;
  prg2zarvo::CheckLoop(input, one_thread, reader_buffer, read_fails, where);

  prg2zarvo::ConversionLoopOptions threads;
  threads.threads = 2 + static_cast<int>((hash >> 24) % 3);
  threads.sequential_bytes = (hash >> 28) % 256;
  threads.batch_bytes = 1 + (hash >> 36) % 256;
  prg2zarvo::CheckLoop(input, threads, reader_buffer, read_fails, where);
  return 0;
}
