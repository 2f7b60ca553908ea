/*
 * Gathers output lines in one buffer and hands it to the sink when the next piece does not fit or
 * Flush() is called. Single lines and passed runs are first tried as a direct copy, then go
 * through Append, which flushes and sends oversized pieces straight on. The first failed write
 * sets error_, after which nothing more is buffered or written.
 */
#include "convert/line_writer.h"

#include <cstring>

namespace prg2zarvo {

LineWriter::LineWriter(ByteSink& sink, std::string_view line_end, std::size_t buffer_size)
    : sink_(sink),
      line_end_(line_end),
      buffer_(new char[buffer_size + kPutLineSlack]),
      capacity_(buffer_size) {}

// Buffered bytes are not written here, so the owner must call Flush() after the last line.
LineWriter::~LineWriter() = default;

bool LineWriter::Flush() {
  if (error_) return false;
  if (used_ > 0) {
    if (!sink_.Write(buffer_.get(), used_)) {
      error_ = FailureOf(sink_);
      used_ = 0;
      return false;
    }
    used_ = 0;
  }
  return true;
}

void LineWriter::Append(const char* data, std::size_t size) {
  if (error_) return;
  // used_ never exceeds capacity_, so this subtraction cannot wrap.
  if (size > capacity_ - used_) {
    if (!Flush()) return;
    if (size > capacity_) {
      // A long line goes straight through rather than through the buffer.
      if (!sink_.Write(data, size)) error_ = FailureOf(sink_);
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
}

void LineWriter::AppendBlanks(std::size_t count) {
  static const std::string kBlanks(256, ' ');
  while (count > 0 && !error_) {
    // A count of 600 goes out as 256, 256 and 88.
    const std::size_t n = count < kBlanks.size() ? count : kBlanks.size();
    Append(kBlanks.data(), n);
    count -= n;
  }
}

void LineWriter::WriteOutputLine(std::size_t blank_count, std::string_view text,
                                 const LineOrigin& /*origin*/) {
  if (error_) return;
  // The usual line fits in the buffer and is put there in one go (the
  // buffer holds PutLine's slack behind its capacity).
  const std::size_t size = blank_count + text.size() + line_end_.size();
  if (size <= capacity_ - used_) {
    PutLine(buffer_.get() + used_, blank_count, text, line_end_);
    used_ += size;
    ++lines_written_;
    return;
  }
  AppendBlanks(blank_count);
  Append(text.data(), text.size());
  Append(line_end_.data(), line_end_.size());
  // Counts lines accepted without an error; their bytes may still be waiting in the buffer.
  if (!error_) ++lines_written_;
}

void LineWriter::WritePassedLines(const PassedLines& lines) {
  if (!SameLineEnd(lines.line_end, line_end_)) {
    // The run's bytes contain another line end, so they cannot be copied whole.
    OutputSink::WritePassedLines(lines);
    return;
  }
  if (error_) return;
  // The usual run fits in the buffer.
  const std::size_t size = lines.bytes.size();
  if (size <= capacity_ - used_) {
    std::memcpy(buffer_.get() + used_, lines.bytes.data(), size);
    used_ += size;
  } else {
    Append(lines.bytes.data(), size);
    if (error_) return;
  }
  lines_written_ += static_cast<std::size_t>(lines.count);
}

}  // namespace prg2zarvo
