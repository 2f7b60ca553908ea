#include "batch/report/progress.h"

#include "batch/config/printing.h"
#include "batch/core/name_quoting.h"
#include "platform/standard_streams.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kCut = "...";
constexpr std::string_view kErase = "\r\033[K";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Columns of UTF-8 text: one for each character (names as PrintableName
// shows them are printable UTF-8).
std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (char c : text) columns += IsContinuation(c) ? 0 : 1;
  return columns;
}

// The byte where the first `columns` characters of `text` end.
std::size_t BytesOfColumns(std::string_view text, std::size_t columns) {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (columns == 0) break;
    --columns;
  }
  return i;
}

// The byte where the last `columns` characters of `text` start.
std::size_t StartOfLastColumns(std::string_view text, std::size_t columns) {
  std::size_t i = text.size();
  while (i > 0 && columns > 0) {
    --i;
    if (!IsContinuation(text[i])) --columns;
  }
  return i;
}

}  // namespace

std::string ProgressLine(std::size_t done, std::size_t total, const std::string& path,
                         int columns) {
  std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] ";
  const std::string name = PrintableName(path);
  if (columns <= 0) return line + name;
  const std::size_t room = static_cast<std::size_t>(columns) - 1;
  const std::size_t used = line.size();
  const std::size_t name_columns = Columns(name);
  if (used + name_columns <= room) return line + name;
  if (used + kCut.size() + 2 <= room) {
    // The end of a path (its file name) says most: it keeps two thirds.
    const std::size_t keep = room - used - kCut.size();
    const std::size_t head = keep / 3;
    const std::size_t tail = keep - head;
    line.append(name, 0, BytesOfColumns(name, head));
    line += kCut;
    line.append(name, StartOfLastColumns(name, tail), std::string::npos);
    return line;
  }
  line += name;
  line.resize(BytesOfColumns(line, room));
  return line;
}

Progress::Progress(bool shown, std::size_t total) : shown_(shown), total_(total) {
  if (!shown_) return;
  WatchTerminalSize();
  columns_ = TerminalColumns(StandardStream::kError);
}

void Progress::Clear() {
  if (shown_ && visible_) PrintError(std::string(kErase));
  visible_ = false;
}

void Progress::Show(std::size_t done, const std::string& path) {
  if (!shown_) return;
  done_ = done;
  path_ = path;
  MeasureIfResized();
  Draw();
}

void Progress::Refresh() {
  if (!shown_ || !visible_ || !TerminalResized()) return;
  columns_ = TerminalColumns(StandardStream::kError);
  Draw();
}

void Progress::MeasureIfResized() {
  if (TerminalResized()) columns_ = TerminalColumns(StandardStream::kError);
}

// A line that a narrowed terminal wrapped leaves its first rows above: they
// are not erased, since a terminal that cuts lines instead would lose the
// diagnostic above.
void Progress::Draw() {
  PrintError(std::string(kErase) + ProgressLine(done_, total_, path_, columns_));
  visible_ = true;
}

}  // namespace prg2zarvo
