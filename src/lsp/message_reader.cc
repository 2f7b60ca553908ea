/*
 * Cuts a byte stream into message contents and frames outgoing ones. Add puts bytes in buffer_;
 * Next should then be called until it gives kNone, since one piece may complete several messages.
 * Next looks for the blank line ending a header, has ReadHeader take the length from it, and keeps
 * that length between calls until the content is there.
 */
#include "lsp/message_reader.h"

#include <cctype>

namespace prg2zarvo {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

void MessageReader::Add(std::string_view bytes) {
  // Bytes of a message too long to keep are counted off as they come.
  if (skip_ > 0) {
    // With skip_ at 100, a piece of 30 bytes leaves 70 to skip and adds nothing; a piece of 130
    // leaves its last 30 to be kept.
    const std::size_t skipped = bytes.size() < skip_ ? bytes.size() : skip_;
    skip_ -= skipped;
    bytes.remove_prefix(skipped);
  }
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > (1 << 16) && start_ * 2 > buffer_.size()) {
    // Moving the unread tail costs a copy, so it waits until more than 64 KiB are read and they
    // fill over half of the buffer.
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

bool MessageReader::InsideMessage() const {
  return have_header_ || skip_ > 0 || start_ < buffer_.size();
}

bool MessageReader::ReadHeader(std::size_t end) {
  std::string_view header(buffer_.data() + start_, end - start_);
  bool has_length = false;
  length_ = 0;
  while (!header.empty()) {
    const std::size_t line_end = header.find("\r\n");
    const std::string_view line = header.substr(0, line_end);
    // The last header line has no line end here, because `end` is where the closing blank line
    // begins; the whole rest is then taken.
    header.remove_prefix(line_end == std::string_view::npos ? header.size() : line_end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      fault_ = "a header line without a colon";
      return false;
    }
    // Other fields are passed over, and a repeated Content-Length replaces the earlier one.
    if (!EqualNoCase(Trim(line.substr(0, colon)), "Content-Length")) continue;
    const std::string_view value = Trim(line.substr(colon + 1));
    // Twelve digits at most keep the sum below far from overflowing a 64-bit size.
    if (value.empty() || value.size() > 12) {
      fault_ = "a Content-Length that is not a number";
      return false;
    }
    std::size_t length = 0;
    for (const char c : value) {
      if (c < '0' || c > '9') {
        fault_ = "a Content-Length that is not a number";
        return false;
      }
      length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    length_ = length;
    has_length = true;
  }
  if (!has_length) {
    fault_ = "a header without Content-Length";
    return false;
  }
  return true;
}

MessageReader::Event MessageReader::Next() {
  if (skip_ > 0) return Event::kNone;
  if (!have_header_) {
    const std::size_t end = buffer_.find("\r\n\r\n", start_);
    if (end == std::string::npos) {
      if (buffer_.size() - start_ <= kMaxHeaderBytes) return Event::kNone;
      // No header is this long: drop what came and look for the next one.
      fault_ = "a header longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
      // The last three bytes stay because they may begin a \r\n\r\n whose end is still to come.
      start_ = buffer_.size() - 3;
      return Event::kFault;
    }
    if (end - start_ > kMaxHeaderBytes) {
      fault_ = "a header longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
      start_ = end + 4;
      return Event::kFault;
    }
    const bool understood = ReadHeader(end);
    start_ = end + 4;
    if (!understood) return Event::kFault;
    if (length_ > kMaxMessageBytes) {
      fault_ = "a message of " + std::to_string(length_) + " bytes, more than the " +
               std::to_string(kMaxMessageBytes) + " taken";
      // With 70,000,000 bytes announced and 1,000 here, the 1,000 are dropped now and skip_
      // becomes 69,999,000 for Add to count off.
      const std::size_t here = buffer_.size() - start_;
      if (here >= length_) {
        start_ += length_;
      } else {
        skip_ = length_ - here;
        start_ = buffer_.size();
      }
      return Event::kFault;
    }
    have_header_ = true;
  }
  // A length of 0 passes at once and gives an empty message.
  if (buffer_.size() - start_ < length_) return Event::kNone;
  content_.assign(buffer_, start_, length_);
  start_ += length_;
  have_header_ = false;
  return Event::kMessage;
}

std::string FrameMessage(std::string_view content) {
  std::string framed = "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n";
  framed.append(content);
  return framed;
}

}  // namespace prg2zarvo
