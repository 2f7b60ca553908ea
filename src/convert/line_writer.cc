/*
 * Gathers output lines in memory as blanks, text and a line end, for one of two targets: a sink,
 * written in whole pages as the buffer fills, or a ByteBuffer, which is grown in place instead.
 * When the room up to piece_ is too short for a line, WriteBuffered makes more, and a line that
 * still does not fit goes through Append in parts. A failed write sets error_, which is not
 * cleared again and stops later lines.
 */
#include "convert/line_writer.h"

#include <algorithm>
#include <cstring>

#include "convert/line_blocks.h"

namespace prg2zarvo {

// At least one byte of capacity keeps piece_ above zero; at zero, Append would loop without
// copying anything.
LineWriter::LineWriter(ByteSink& sink, std::string_view line_end, std::size_t buffer_size)
    : sink_(&sink),
      line_end_(line_end),
      own_(AllocatePageMemory(std::max<std::size_t>(buffer_size, 1) + kPutLineSlack)),
      buffer_(own_.get()),
      capacity_(std::max<std::size_t>(buffer_size, 1)),
      piece_(std::min(kFirstPieceBytes, capacity_)) {}

// Until Resume has run, used_ is 0, and the first growth would cut off the bytes `output` already
// holds.
LineWriter::LineWriter(ByteBuffer& output, std::string_view line_end)
    : output_(&output), line_end_(line_end), capacity_(0), piece_(0) {}

LineWriter::~LineWriter() = default;

void LineWriter::Resume() {
  used_ = output_->size();
  lines_written_ = 0;
  GrowOutput(0);
}

void LineWriter::GrowOutput(std::size_t more) {
  // The buffer's size stays at the bytes put: only its room grows.
  output_->Truncate(used_);
  output_->Extend(more + kPutLineSlack);
  output_->Truncate(used_);
  // Extend may have moved the bytes, so the pointer is taken again. capacity_ leaves out the
  // slack, which PutLine may overwrite behind a line that ends right at it.
  buffer_ = output_->bytes_to_write();
  capacity_ = used_ + output_->room_behind() - kPutLineSlack;
  piece_ = capacity_;
}

bool LineWriter::Flush() {
  if (output_ != nullptr) {
    output_->Truncate(used_);
    return true;
  }
  WriteBuffered(true);
  return !error_;
}

void LineWriter::WriteBuffered(bool all) {
  if (output_ != nullptr) {
    // Nothing is written: the buffer grows instead, at least doubling.
    if (!all) GrowOutput(std::max(used_, kPageBytes));
    return;
  }
  if (error_) return;
  // A Flush can leave written_ part way into a page, so the boundary is counted from the first
  // byte ever written. With pages of 4096 bytes, written_ 5000 and used_ 10000, n is 12288 - 5000
  // = 7288. With used_ 100 no boundary is reached: 4096 - 5000 wraps to a huge n, which the test
  // against used_ turns away.
  const std::size_t n = all ? used_ : (written_ + used_) / kPageBytes * kPageBytes - written_;
  if (n == 0 || n > used_) return;
  if (!sink_->Write(buffer_, n)) {
    error_ = FailureOf(*sink_);
    used_ = 0;
    return;
  }
  written_ += n;
  used_ -= n;
  if (used_ > 0) std::memmove(buffer_, buffer_ + n, used_);
  // With the default sizes the pieces go from 65536 to 131072 to 262144 bytes and stay there.
  piece_ = std::min(capacity_, 2 * piece_);
}

void LineWriter::Append(const char* data, std::size_t size) {
  while (size > 0 && !error_) {
    if (used_ == piece_) {
      WriteBuffered(false);
      // A piece smaller than a page holds no whole page.
      if (used_ == piece_) WriteBuffered(true);
      if (error_) return;
    }
    const std::size_t n = std::min(size, piece_ - used_);
    std::memcpy(buffer_ + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
  }
}

void LineWriter::AppendBlanks(std::size_t count) {
  static const std::string kBlanks(256, ' ');
  while (count > 0 && !error_) {
    const std::size_t n = count < kBlanks.size() ? count : kBlanks.size();
    Append(kBlanks.data(), n);
    count -= n;
  }
}

void LineWriter::WriteOutputLine(std::size_t blank_count, std::string_view text,
                                 const LineOrigin& /*origin*/) {
  PutOutputLine(blank_count, text);
}

void LineWriter::PutOutputLine(std::size_t blank_count, std::string_view text) {
  if (error_) return;
  // The usual line fits in the piece and is put there in one go (the buffer
  // holds PutLine's slack behind its capacity).
  const std::size_t size = blank_count + text.size() + line_end_.size();
  if (size > piece_ - used_) {
    WriteBuffered(false);
    if (error_) return;
  }
  if (size <= piece_ - used_) {
    PutLine(buffer_ + used_, blank_count, text, line_end_);
    used_ += size;
    ++lines_written_;
    return;
  }
  AppendBlanks(blank_count);
  Append(text.data(), text.size());
  Append(line_end_.data(), line_end_.size());
  if (!error_) ++lines_written_;
}

void LineWriter::PutOutputLine(std::size_t blank_count, std::string_view head,
                               std::string_view rest) {
  if (error_) return;
  const std::size_t size = blank_count + head.size() + rest.size() + line_end_.size();
  if (size > piece_ - used_) {
    WriteBuffered(false);
    if (error_) return;
  }
  if (size <= piece_ - used_) {
    // The slack the first piece leaves behind it is the second's room.
    char* const out = PutLine(buffer_ + used_, blank_count, head, {});
    // This must come after the head, whose fixed-size moves may leave stray bytes where the rest
    // begins.
    PutLine(out, 0, rest, line_end_);
    used_ += size;
    ++lines_written_;
    return;
  }
  AppendBlanks(blank_count);
  Append(head.data(), head.size());
  Append(rest.data(), rest.size());
  Append(line_end_.data(), line_end_.size());
  if (!error_) ++lines_written_;
}

void LineWriter::WritePassedLines(const PassedLines& lines) {
  if (!SameLineEnd(lines.line_end, line_end_)) {
    OutputSink::WritePassedLines(lines);
    return;
  }
  if (error_) return;
  // The usual run fits in the piece.
  const std::size_t size = lines.bytes.size();
  if (size <= piece_ - used_) {
    std::memcpy(buffer_ + used_, lines.bytes.data(), size);
    used_ += size;
  } else {
    // A longer run fills each piece to its end before writing; if a write fails, none of the run's
    // lines are counted.
    Append(lines.bytes.data(), size);
    if (error_) return;
  }
  lines_written_ += static_cast<std::size_t>(lines.count);
}

}  // namespace prg2zarvo
