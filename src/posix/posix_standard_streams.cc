// The standard streams as descriptors 0, 1 and 2.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

void ReserveStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Opened the wrong way round, so that a read of the input or a write of
    // an output fails with EBADF as it does on a closed descriptor.
    const int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (placeholder < 0 || placeholder == fd) continue;
    ::dup2(placeholder, fd);
    ::close(placeholder);
  }
}

}  // namespace prg2zarvo
