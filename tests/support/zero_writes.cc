#include "support/zero_writes.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> zero_writes_armed{false};
std::atomic<int> zero_writes_caught{0};

}  // namespace

namespace prg2zarvo::test_support {

ZeroByteWrites::ZeroByteWrites() {
  zero_writes_caught = 0;
  zero_writes_armed = true;
}

ZeroByteWrites::~ZeroByteWrites() { zero_writes_armed = false; }

int ZeroByteWrites::calls() const { return zero_writes_caught; }

}  // namespace prg2zarvo::test_support

// Takes the place of the C library's write() for the whole test binary; it
// passes every call straight to the system unless a ZeroByteWrites is alive.
extern "C" ssize_t write(int fd, const void* data, size_t size) {
  if (zero_writes_armed && fd > STDERR_FILENO && size > 0) {
    if (++zero_writes_caught <= prg2zarvo::test_support::ZeroByteWrites::kMostZeros) return 0;
    errno = EIO;
    return -1;
  }
  return ::syscall(SYS_write, fd, data, size);
}
