/*
 * Classifies text by its line ends, a piece at a time, carrying the verdict between pieces.
 */
#include "batch/core/line_feed_text.h"

namespace prg2zarvo {

namespace {

constexpr char kEndOfFileMark = 26;

}  // namespace

void LineFeedTextScan::Add(std::string_view piece) {
  if (decided_) return;
  const std::size_t mark = piece.find(kEndOfFileMark);
  const std::string_view ahead = piece.substr(0, mark);
  if (ahead.find('\r') != std::string_view::npos) {
    line_feed_ = false;
    decided_ = true;
    return;
  }
  // A line feed leaves the scan undecided, because a carriage return in a later piece still turns
  // the answer to false.
  if (ahead.find('\n') != std::string_view::npos) line_feed_ = true;
  decided_ = mark != std::string_view::npos;
}

bool IsLineFeedText(std::string_view text) {
  LineFeedTextScan scan;
  scan.Add(text);
  return scan.line_feed_text();
}

}  // namespace prg2zarvo
