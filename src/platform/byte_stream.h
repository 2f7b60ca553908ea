// Sequential sources and destinations of bytes: what the platform's files,
// pipes and standard streams are to everything above them, and the
// in-memory forms that tests and the threaded conversion use.
#ifndef PRG2ZARVO_PLATFORM_BYTE_STREAM_H_
#define PRG2ZARVO_PLATFORM_BYTE_STREAM_H_

#include <cstddef>
#include <cstring>
#include <string>

namespace prg2zarvo {

// A sequential source of bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`. Returns the number read, 0 at the
  // end, or -1 on failure with errno set.
  virtual long Read(char* buffer, std::size_t size) = 0;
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

 private:
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A sequential destination for bytes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes. Returns false on failure with errno set; what
  // fitted before the failure stays written.
  virtual bool Write(const char* data, std::size_t size) = 0;
};

// Collects bytes in memory.
class StringSink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t size) override {
    bytes_.append(data, size);
    return true;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_BYTE_STREAM_H_
