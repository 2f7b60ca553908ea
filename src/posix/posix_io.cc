/*
 * Wraps read, pread and write so that callers never see EINTR, and leaves errno set on failure for
 * LastError to turn into an error value, which must happen before another call changes it.
 */
#include "posix/posix_io.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace prg2zarvo {

long ReadSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

long ReadSomeAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    // After a short write, say 4 of 10 bytes, the next round offers the remaining 6.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace prg2zarvo
