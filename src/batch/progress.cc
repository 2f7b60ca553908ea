/*
 * Redraws a single terminal line in place: carriage return plus erase precede the text, so a
 * shorter path leaves no tail.
 */
#include "batch/progress.h"

#include "batch/name_quoting.h"
#include "batch/printing.h"

namespace prg2zarvo {

void Progress::Clear() {
  if (shown_ && visible_) PrintError("\r\033[K");
  visible_ = false;
}

void Progress::Show(std::size_t done, const std::string& path) {
  if (!shown_) return;
  PrintError("\r\033[K[" + std::to_string(done) + "/" + std::to_string(total_) + "] " +
             PrintableName(path));
  visible_ = true;
}

}  // namespace prg2zarvo
