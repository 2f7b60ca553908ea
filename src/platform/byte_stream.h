// Sequential sources and destinations of bytes: what the platform's files,
// pipes and standard streams are to everything above them, and the
// in-memory forms that tests and the threaded conversion use.
#ifndef PRG2ZARVO_PLATFORM_BYTE_STREAM_H_
#define PRG2ZARVO_PLATFORM_BYTE_STREAM_H_

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/system_error.h"

namespace prg2zarvo {

// A sequential source of bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`. Returns the number read, 0 at the
  // end, or -1 on failure (see error()).
  virtual long Read(char* buffer, std::size_t size) = 0;
  // Why the last Read that returned -1 failed.
  virtual SystemError error() const = 0;
};

// Reads from a block of memory.
class MemorySource : public ByteSource {
 public:
  MemorySource(const char* data, std::size_t size) : data_(data), size_(size) {}
  long Read(char* buffer, std::size_t size) override {
    const std::size_t n = size < size_ - pos_ ? size : size_ - pos_;
    if (n > 0) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  SystemError error() const override { return SystemError(); }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A sequential destination for bytes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes. Returns false on failure (see error()); what
  // fitted before the failure stays written.
  virtual bool Write(const char* data, std::size_t size) = 0;
  // Why the last Write that returned false failed.
  virtual SystemError error() const = 0;
};

// Collects bytes in memory.
class StringSink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t size) override {
    bytes_.append(data, size);
    return true;
  }
  SystemError error() const override { return SystemError(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Why a Read of `stream` (a ByteSource) or a Write to it (a ByteSink) just
// failed: its own error, or an input/output error when it names none.
template <typename Stream>
SystemError FailureOf(const Stream& stream) {
  const SystemError error = stream.error();
  return error ? error : SystemError(ErrorKind::kInputOutput);
}

// Reads `source` to its end into `text` (replacing what it held). Fails
// with kTooLarge once more than `limit` bytes came.
inline SystemError ReadAll(ByteSource& source, std::size_t limit, std::string* text) {
  text->clear();
  char buffer[1 << 14];
  for (;;) {
    const long n = source.Read(buffer, sizeof buffer);
    if (n == 0) return SystemError();
    if (n < 0) return FailureOf(source);
    if (static_cast<std::size_t>(n) > limit - text->size()) {
      return SystemError(ErrorKind::kTooLarge);
    }
    text->append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_BYTE_STREAM_H_
