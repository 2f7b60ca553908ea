// The progress line of a batch run on a terminal.
#ifndef PRG2ZARVO_BATCH_PROGRESS_H_
#define PRG2ZARVO_BATCH_PROGRESS_H_

#include <cstddef>
#include <string>

namespace prg2zarvo {

// "[DONE/TOTAL] PATH" on standard error, shown only when `shown` (standard
// error is a terminal and the run is not quiet) and erased before anything
// else is written there.
class Progress {
 public:
  Progress(bool shown, std::size_t total) : shown_(shown), total_(total) {}

  // Erases the line, if it is shown.
  void Clear();
  // Shows that `done` files are done, the last of them `path`.
  void Show(std::size_t done, const std::string& path);

 private:
  bool shown_;
  std::size_t total_;
  bool visible_ = false;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_PROGRESS_H_
