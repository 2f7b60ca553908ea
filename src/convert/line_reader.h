// Cuts a byte stream into source lines.
#ifndef PRG2ZARVO_CONVERT_LINE_READER_H_
#define PRG2ZARVO_CONVERT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "text/page_memory.h"

namespace prg2zarvo {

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
  static constexpr std::size_t kDefaultBufferSize = 1 << 18;

  explicit LineReader(ByteSource& source, LineEnds line_ends = LineEnds::kDos,
                      std::size_t buffer_size = kDefaultBufferSize);

  // Reads the lines of `bytes` where they stand, without a buffer of its
  // own; the caller keeps `bytes` alive. When `error_after` is a failure, a
  // read that fails so follows the bytes, as it followed them in the source
  // they came from.
  LineReader(std::string_view bytes, LineEnds line_ends, SystemError error_after = {});

  // True when no further character can be read: the physical end, an
  // end-of-file mark at the read position, or a failed read (see error()).
  // Consumes nothing.
  bool AtEnd() {
    if (!mark_seen_ && !pending_line_feed_ && pos_ < end_) return data_[pos_] == 26;
    return AtEndSlowly();
  }

  // Reads the next line into `line` (without its line end). Call only when
  // AtEnd() is false. Returns false when a read failed (see error()).
  bool ReadLine(std::string& line);

  // The same, without copying: `line` views the line inside the reader's
  // buffer (or a text the reader assembled when the line needed it) and stays
  // valid until the next call of AtEnd() or ReadLine().
  bool ReadLine(std::string_view* line);

  // The column (from 1, in the line as it stands in the source) of the
  // first NUL dropped from the line the last ReadLine read; 0 when it held
  // none.
  std::size_t dropped_nul_column() const { return dropped_nul_column_; }

  // The bytes buffered behind the lines read so far, as they stand in the
  // source, for a caller that cuts some of them into lines itself; reads
  // more first when none are buffered. Empty when AtEnd() is true. Valid
  // until the next call of AtEnd(), ReadLine() or Buffered().
  std::string_view Buffered();

  // Takes the first `n` bytes of Buffered() as read. They must end where a
  // line ends as the reader cuts lines (behind the line feed that a DOS line
  // end consumes).
  void Consume(std::size_t n) { pos_ += n; }

  // Copies up to `size` of the bytes behind the lines read so far, as they
  // stand in the source, for a caller that cuts the rest into lines itself.
  // Returns the number copied: 0 at the physical end or on a failed read
  // (see error()). After it, only ReadRaw() may be called.
  std::size_t ReadRaw(char* out, std::size_t size);

  LineEnds line_ends() const { return line_ends_; }

  // Where the bytes behind the lines read so far begin in the source: the
  // bytes taken from the source less those buffered and not read yet.
  std::uint64_t position() const {
    return source_ != nullptr ? source_bytes_ - (end_ - pos_) : pos_;
  }

  // The first failed read, if any.
  SystemError error() const { return error_; }

 private:
  bool AtEndSlowly();
  // Makes at least one byte available; false at the end or on failure.
  bool Fill();
  // The line feed behind the carriage return that ended the last line is
  // consumed only when the next line is asked for, so that the line can
  // still be viewed in the buffer.
  void SkipPendingLineFeed();
  // The general path for a line that needs more than one buffer or holds a
  // byte the fast path leaves alone (NUL, a line feed in DOS mode): its
  // bytes from `start` to pos_ were already scanned and are ordinary.
  bool AssembleLine(std::size_t start, std::string_view* line);

  ByteSource* source_;  // null when reading a block of memory in place
  LineEnds line_ends_;
  // Page-aligned, so that reads of whole pages from a file copy page to page.
  PageMemory buffer_;
  const char* data_;  // the bytes read: the buffer, or the block of memory
  std::size_t capacity_;
  SystemError error_after_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;        // the source has no more bytes
  bool mark_seen_ = false;  // an end-of-file mark ended the input
  bool pending_line_feed_ = false;
  SystemError error_;
  std::string assembled_;
  std::size_t dropped_nul_column_ = 0;
  std::uint64_t source_bytes_ = 0;  // bytes taken from source_
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_LINE_READER_H_
