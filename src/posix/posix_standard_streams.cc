// The standard streams as descriptors 0, 1 and 2.
#include <unistd.h>

#include "platform/standard_streams.h"

namespace prg2zarvo {

File StandardInput() { return File(STDIN_FILENO, false); }
File StandardOutput() { return File(STDOUT_FILENO, false); }
File StandardError() { return File(STDERR_FILENO, false); }

bool IsTerminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return ::isatty(STDIN_FILENO) == 1;
    case StandardStream::kOutput:
      return ::isatty(STDOUT_FILENO) == 1;
    case StandardStream::kError:
      return ::isatty(STDERR_FILENO) == 1;
  }
  return false;
}

}  // namespace prg2zarvo
