// Cuts a byte stream into source lines.
#ifndef PRG2ZARVO_RUN_LINE_READER_H_
#define PRG2ZARVO_RUN_LINE_READER_H_

#include <cstddef>
#include <memory>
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
  long Read(char* buffer, std::size_t size) override;

 private:
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

enum class LineEnds {
  // Carriage return ends a line and one line feed behind it is consumed; other
  // line feeds belong to the line. The rules of DOS program files.
  kDos,
  // Line feed ends a line; a carriage return is an ordinary character. For
  // files that hold no carriage return at all.
  kLineFeed,
};

// Cuts the bytes of a ByteSource into lines. In both modes NUL is dropped,
// character 26 ends the input (the text ahead of it on its line is the last
// line) and the physical end ends the input (a last line without a line end
// is still a line). Lines are never cut, whatever their length.
class LineReader {
 public:
  explicit LineReader(ByteSource& source, LineEnds line_ends = LineEnds::kDos,
                      std::size_t buffer_size = 1 << 16);

  // True when no further character can be read: the physical end, an
  // end-of-file mark at the read position, or a failed read (see error()).
  // Consumes nothing.
  bool AtEnd();

  // Reads the next line into `line` (without its line end). Call only when
  // AtEnd() is false. Returns false when a read failed (see error()).
  bool ReadLine(std::string& line);

  // errno of the first failed read, 0 when none failed.
  int error() const { return error_; }

 private:
  // Makes at least one byte available; false at the end or on failure.
  bool Fill();

  ByteSource& source_;
  LineEnds line_ends_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;       // the source has no more bytes
  bool mark_seen_ = false; // an end-of-file mark ended the input
  int error_ = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_RUN_LINE_READER_H_
