#include "convert/line_reader.h"

#include <algorithm>
#include <cstring>

#include "text/byte_scan.h"

namespace prg2zarvo {

namespace {
constexpr char kEndOfFileMark = 26;
}  // namespace

LineReader::LineReader(ByteSource& source, LineEnds line_ends, std::size_t buffer_size)
    : source_(&source),
      line_ends_(line_ends),
      buffer_(AllocatePageMemory(buffer_size)),
      data_(buffer_.get()),
      capacity_(buffer_size > 0 ? buffer_size : 1) {}

LineReader::LineReader(std::string_view bytes, LineEnds line_ends, SystemError error_after)
    : source_(nullptr),
      line_ends_(line_ends),
      data_(bytes.data()),
      capacity_(bytes.size()),
      error_after_(error_after) {
  end_ = bytes.size();
}

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  if (eof_ || error_) return false;
  if (source_ == nullptr) {
    if (error_after_) {
      error_ = error_after_;
    } else {
      eof_ = true;
    }
    return false;
  }
  const long n = source_->Read(buffer_.get(), capacity_);
  if (n > 0) {
    source_bytes_ += static_cast<std::uint64_t>(n);
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
  if (n == 0) {
    eof_ = true;
  } else {
    error_ = FailureOf(*source_);
  }
  return false;
}

void LineReader::SkipPendingLineFeed() {
  if (!pending_line_feed_) return;
  pending_line_feed_ = false;
  if (Fill() && data_[pos_] == '\n') ++pos_;
}

bool LineReader::AtEndSlowly() {
  if (mark_seen_) return true;
  SkipPendingLineFeed();
  if (!Fill()) return true;
  return data_[pos_] == kEndOfFileMark;
}

std::string_view LineReader::Buffered() {
  if (AtEnd()) return {};
  return std::string_view(data_ + pos_, end_ - pos_);
}

std::size_t LineReader::ReadRaw(char* out, std::size_t size) {
  SkipPendingLineFeed();
  if (pos_ == end_ && !eof_ && !error_) {
    if (source_ == nullptr) {
      Fill();
      return 0;
    }
    // Nothing is buffered: straight from the source.
    const long n = source_->Read(out, size);
    if (n > 0) {
      source_bytes_ += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    if (n == 0) {
      eof_ = true;
    } else {
      error_ = FailureOf(*source_);
    }
    return 0;
  }
  const std::size_t n = std::min(size, end_ - pos_);
  std::memcpy(out, data_ + pos_, n);
  pos_ += n;
  return n;
}

bool LineReader::ReadLine(std::string& line) {
  std::string_view view;
  const bool ok = ReadLine(&view);
  line.assign(view.data(), view.size());
  return ok;
}

bool LineReader::ReadLine(std::string_view* line) {
  SkipPendingLineFeed();
  dropped_nul_column_ = 0;
  if (!Fill()) {
    *line = {};
    return !error_;
  }
  // The usual line lies whole in the buffer and its first special byte is
  // its line end: it is viewed where it stands.
  const bool dos = line_ends_ == LineEnds::kDos;
  const char terminator = dos ? '\r' : '\n';
  const char* const data = data_;
  const std::size_t start = pos_;
  const std::size_t stop = static_cast<std::size_t>(
      FindAnyOfFour(data + start, data + end_, terminator, '\n', '\0', kEndOfFileMark) - data);
  if (stop < end_) {
    const char c = data[stop];
    if (c == terminator) {
      *line = std::string_view(data + start, stop - start);
      pos_ = stop + 1;
      if (dos) {
        // The line feed behind the carriage return goes with it; when it
        // lies beyond the buffer it is looked for on the next call, so that
        // the view stays valid.
        if (pos_ < end_) {
          if (data[pos_] == '\n') ++pos_;
        } else {
          pending_line_feed_ = true;
        }
      }
      return true;
    }
    if (c == kEndOfFileMark) {
      *line = std::string_view(data + start, stop - start);
      pos_ = stop;
      mark_seen_ = true;
      return true;
    }
  }
  pos_ = stop;
  return AssembleLine(start, line);
}

bool LineReader::AssembleLine(std::size_t start, std::string_view* line) {
  assembled_.assign(data_ + start, pos_ - start);
  const bool dos = line_ends_ == LineEnds::kDos;
  const char terminator = dos ? '\r' : '\n';
  // In DOS mode a carriage return directly after a line feed of the line
  // belongs to the line; this tracks whether the last byte taken was such a
  // line feed.
  bool after_line_feed = false;
  while (Fill()) {
    const char* data = data_;
    const std::size_t i = static_cast<std::size_t>(
        FindAnyOfFour(data + pos_, data + end_, terminator, '\n', '\0', kEndOfFileMark) - data);
    if (i > pos_) {
      assembled_.append(data + pos_, i - pos_);
      after_line_feed = false;
      pos_ = i;
      continue;
    }
    const char c = data[pos_++];
    if (c == '\0') {
      if (dropped_nul_column_ == 0) dropped_nul_column_ = assembled_.size() + 1;
      after_line_feed = false;
      continue;
    }
    if (c == kEndOfFileMark) {
      mark_seen_ = true;
      break;
    }
    if (!dos) break;  // c is the line feed that ends the line
    if (c == '\n') {
      assembled_.push_back('\n');
      after_line_feed = true;
      continue;
    }
    // c is a carriage return.
    if (after_line_feed) {
      assembled_.push_back('\r');
      after_line_feed = false;
      continue;
    }
    // The carriage return ends the line; one line feed right behind it goes with it.
    pending_line_feed_ = true;
    break;
  }
  *line = assembled_;
  return !error_;
}

}  // namespace prg2zarvo
