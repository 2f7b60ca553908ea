/*
 * Copies each byte the source yields into kept_ and hands the copy back cut at line ends. Read
 * appends, TakeLine advances taken_ over one line, and TakeRest empties kept_ before reading the
 * source directly. TakeLine must follow the reader's delivery of that same line, or its bytes may
 * not be there yet.
 */
#include "batch/collect/source_tap.h"

namespace prg2zarvo {

namespace {
constexpr std::size_t kRestPiece = 1 << 16;
}  // namespace

long SourceTap::Read(char* buffer, std::size_t size) {
  const long n = source_.Read(buffer, size);
  if (n > 0) kept_.append(buffer, static_cast<std::size_t>(n));
  return n;
}

void SourceTap::DropTaken() {
  // Dropped only once they are many, so that each byte is moved a bounded
  // number of times.
  if (taken_ < (1 << 16) || taken_ < kept_.size() / 2) return;
  kept_.erase(0, taken_);
  taken_ = 0;
}

bool SourceTap::NextIsLateLineFeed() {
  const bool late = after_carriage_return_ && taken_ < kept_.size() && kept_[taken_] == '\n';
  after_carriage_return_ = false;
  return late;
}

std::string_view SourceTap::TakeLine(std::string_view text, bool* late_line_feed) {
  DropTaken();
  const std::size_t start = taken_;
  const std::size_t end = kept_.size();
  *late_line_feed = NextIsLateLineFeed();
  std::size_t i = taken_ + (*late_line_feed ? 1 : 0);
  // The reader gave every byte of the line but the NULs, in order.
  for (std::size_t left = text.size(); left > 0 && i < end; ++i) {
    // With text "AB" over kept bytes A, NUL, B, `left` goes 2, 1, 1, 0 and `i` advances by three.
    if (kept_[i] != '\0') --left;
  }
  while (i < end && kept_[i] == '\0') ++i;
  if (i < end) {
    if (line_ends_ == LineEnds::kLineFeed) {
      if (kept_[i] == '\n') ++i;
    } else if (kept_[i] == '\r') {
      ++i;
      if (i < end && kept_[i] == '\n') {
        ++i;
      } else {
        after_carriage_return_ = i == end;
      }
    }
  }
  taken_ = i;
  // Points into kept_, so a later Read, which may reallocate it, also ends the view.
  return std::string_view(kept_).substr(start, i - start);
}

std::string_view SourceTap::TakeRest(bool* late_line_feed) {
  *late_line_feed = NextIsLateLineFeed();
  if (taken_ < kept_.size()) {
    rest_.assign(kept_, taken_, std::string::npos);
    kept_.clear();
    taken_ = 0;
    return rest_;
  }
  if (failed_) return {};
  rest_.resize(kRestPiece);
  // Bypasses Read so that these bytes do not pile up in kept_.
  const long n = source_.Read(rest_.data(), rest_.size());
  if (n < 0) failed_ = true;
  rest_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return rest_;
}

}  // namespace prg2zarvo
