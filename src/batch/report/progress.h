// The progress line of a batch run on a terminal.
#ifndef PRG2ZARVO_BATCH_REPORT_PROGRESS_H_
#define PRG2ZARVO_BATCH_REPORT_PROGRESS_H_

#include <cstddef>
#include <string>

namespace prg2zarvo {

// "[DONE/TOTAL] PATH" cut to fit in `columns` columns less one (a line that
// reaches the last column would make the terminal wrap it): a long PATH
// loses its middle to "...", and a line too narrow even for that loses its
// end. PATH is shown as PrintableName shows it. `columns` 0 means unknown:
// nothing is cut.
std::string ProgressLine(std::size_t done, std::size_t total, const std::string& path, int columns);

// The progress line on standard error, shown only when `shown` (standard
// error is a terminal and the run is not quiet), erased before anything
// else is written there, and drawn again at the new width when the
// terminal's size changes.
class Progress {
 public:
  Progress(bool shown, std::size_t total);

  // Erases the line, if it is shown.
  void Clear();
  // Shows that `done` files are done, the last of them `path`.
  void Show(std::size_t done, const std::string& path);
  // Draws the line again if the terminal's size changed since it was drawn.
  // For a caller that waits, now and then.
  void Refresh();

 private:
  void Draw();
  void MeasureIfResized();

  bool shown_;
  std::size_t total_;
  int columns_ = 0;
  bool visible_ = false;
  std::size_t done_ = 0;
  std::string path_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_PROGRESS_H_
