// Sources of the tests: bytes read from a device that breaks.
#ifndef PRG2ZARVO_TESTS_SUPPORT_SOURCES_H_
#define PRG2ZARVO_TESTS_SUPPORT_SOURCES_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/byte_stream.h"

namespace prg2zarvo::test_support {

// Serves `bytes`, at most `most_per_read` at a time (small reads make the
// failure come after many refills), then fails as a broken device does.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::string bytes, std::size_t most_per_read = std::string::npos)
      : bytes_(std::move(bytes)), most_per_read_(most_per_read) {}
  long Read(char* buffer, std::size_t size) override {
    if (pos_ == bytes_.size()) return -1;
    const std::size_t n = std::min({size, bytes_.size() - pos_, most_per_read_});
    bytes_.copy(buffer, n, pos_);
    pos_ += n;
    return static_cast<long>(n);
  }
  SystemError error() const override { return SystemError(ErrorKind::kInputOutput); }

 private:
  std::string bytes_;
  std::size_t most_per_read_;
  std::size_t pos_ = 0;
};

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_SOURCES_H_
