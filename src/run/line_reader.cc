#include "run/line_reader.h"

#include <cerrno>
#include <cstring>

namespace prg2zarvo {

namespace {
constexpr char kEndOfFileMark = 26;
}  // namespace

long MemorySource::Read(char* buffer, std::size_t size) {
  const std::size_t n = size < size_ - pos_ ? size : size_ - pos_;
  std::memcpy(buffer, data_ + pos_, n);
  pos_ += n;
  return static_cast<long>(n);
}

LineReader::LineReader(ByteSource& source, LineEnds line_ends, std::size_t buffer_size)
    : source_(source),
      line_ends_(line_ends),
      buffer_(new char[buffer_size]),
      capacity_(buffer_size) {}

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  if (eof_ || error_ != 0) return false;
  for (;;) {
    const long n = source_.Read(buffer_.get(), capacity_);
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
}

bool LineReader::AtEnd() {
  if (mark_seen_) return true;
  if (!Fill()) return true;
  return buffer_[pos_] == kEndOfFileMark;
}

bool LineReader::ReadLine(std::string& line) {
  line.clear();
  const char terminator = line_ends_ == LineEnds::kDos ? '\r' : '\n';
  // In DOS mode a carriage return directly after a line feed of the line
  // belongs to the line; this tracks whether the last byte taken was such a
  // line feed.
  bool after_line_feed = false;
  while (Fill()) {
    const char* data = buffer_.get();
    // Copy the run of ordinary bytes in one go.
    std::size_t i = pos_;
    while (i < end_) {
      const char c = data[i];
      if (c == terminator || c == '\n' || c == '\0' || c == kEndOfFileMark) break;
      ++i;
    }
    if (i > pos_) {
      line.append(data + pos_, i - pos_);
      after_line_feed = false;
      pos_ = i;
      continue;
    }
    const char c = data[pos_++];
    if (c == '\0') {
      after_line_feed = false;
      continue;
    }
    if (c == kEndOfFileMark) {
      mark_seen_ = true;
      return true;
    }
    if (line_ends_ == LineEnds::kLineFeed) {
      // c is the line feed that ends the line.
      return true;
    }
    if (c == '\n') {
      line.push_back('\n');
      after_line_feed = true;
      continue;
    }
    // c is a carriage return.
    if (after_line_feed) {
      line.push_back('\r');
      after_line_feed = false;
      continue;
    }
    // The carriage return ends the line; one line feed right behind it goes with it.
    if (Fill() && buffer_[pos_] == '\n') ++pos_;
    return true;
  }
  return error_ == 0;
}

}  // namespace prg2zarvo
