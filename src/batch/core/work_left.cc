#include "batch/core/work_left.h"

#include <cstring>

#include "batch/core/byte_order_mark.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kWarningStart = "*!!! ";
constexpr std::string_view kPlaceholderStart = "* ";
constexpr std::string_view kPlaceholderEnd = " ???";
// The bytes of a line's start and of its end that decide: enough for the
// texts above and a carriage return.
constexpr std::size_t kEdge = 8;

// Whether a line that begins with "*" (its leading blanks and tabs taken off) is work
// left, from its first bytes `head`, its last bytes `tail` (a carriage
// return at its end belonging to the line end) and its size.
bool StarLineIsWorkLeft(std::string_view head, std::string_view tail, std::size_t size) {
  if (!tail.empty() && tail.back() == '\r') {
    tail.remove_suffix(1);
    --size;
  }
  if (head.substr(0, kWarningStart.size()) == kWarningStart && size >= kWarningStart.size()) {
    return true;
  }
  return head.substr(0, kPlaceholderStart.size()) == kPlaceholderStart &&
         size >= kPlaceholderStart.size() + kPlaceholderEnd.size() &&
         tail.size() >= kPlaceholderEnd.size() &&
         tail.substr(tail.size() - kPlaceholderEnd.size()) == kPlaceholderEnd;
}

}  // namespace

bool IsWorkLeft(std::string_view line) {
  // Tabs too: an output converted with tab indents keeps them in front.
  const std::size_t text = line.find_first_not_of(" \t");
  if (text == std::string_view::npos || line[text] != '*') return false;
  line.remove_prefix(text);
  return StarLineIsWorkLeft(line, line, line.size());
}

void WorkLeftCounter::EndLine() {
  if (within_ == Within::kStar && StarLineIsWorkLeft(head_, tail_, line_size_)) ++count_;
  within_ = Within::kStart;
  head_.clear();
  tail_.clear();
  line_size_ = 0;
}

void WorkLeftCounter::Add(std::string_view bytes) {
  if (!started_ && !bytes.empty()) {
    started_ = true;
    bytes = WithoutByteOrderMark(bytes);
  }
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size) {
    switch (within_) {
      case Within::kStart: {
        while (at < size && (data[at] == ' ' || data[at] == '\t')) ++at;
        if (at == size) return;
        if (data[at] == '*') {
          within_ = Within::kStar;
        } else if (data[at] == '\n') {
          ++at;
          EndLine();
        } else {
          within_ = Within::kOther;
        }
        break;
      }
      case Within::kStar: {
        const void* found = std::memchr(data + at, '\n', size - at);
        const std::size_t end =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data)
                             : size;
        const std::string_view piece(data + at, end - at);
        if (found != nullptr && line_size_ == 0) {
          // The line from its "*" on stands whole in these bytes: it is
          // looked at where it stands, without keeping its edges.
          if (StarLineIsWorkLeft(piece, piece, piece.size())) ++count_;
          within_ = Within::kStart;
          at = end + 1;
          break;
        }
        if (head_.size() < kEdge) head_.append(piece.substr(0, kEdge - head_.size()));
        if (piece.size() >= kEdge) {
          tail_.assign(piece.substr(piece.size() - kEdge));
        } else {
          tail_.append(piece);
          if (tail_.size() > kEdge) tail_.erase(0, tail_.size() - kEdge);
        }
        line_size_ += piece.size();
        if (found == nullptr) return;
        at = end + 1;
        EndLine();
        break;
      }
      case Within::kOther: {
        // Most lines begin with neither a blank nor "*": only a "*" can
        // begin a line that counts, so the next one is sought, and its line
        // is looked at only when blanks and tabs alone stand ahead of it there.
        const void* star = std::memchr(data + at, '*', size - at);
        if (star == nullptr) {
          // Only the last line of the piece may go on to count.
          std::size_t last = size;
          while (last > at && data[last - 1] != '\n') --last;
          if (last == at) return;
          at = last;
          EndLine();
          break;
        }
        const std::size_t star_at = static_cast<std::size_t>(static_cast<const char*>(star) - data);
        std::size_t begin = star_at;
        while (begin > at && (data[begin - 1] == ' ' || data[begin - 1] == '\t')) --begin;
        if (begin > at && data[begin - 1] == '\n') {
          at = begin;
          EndLine();
        } else {
          at = star_at + 1;
        }
        break;
      }
    }
  }
}

long WorkLeftCounter::Finish() {
  EndLine();
  started_ = false;
  const long count = count_;
  count_ = 0;
  return count;
}

long CountWorkLeft(std::string_view text) {
  WorkLeftCounter counter;
  counter.Add(text);
  return counter.Finish();
}

}  // namespace prg2zarvo
