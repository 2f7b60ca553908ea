// Reading and writing file descriptors, with the retries POSIX asks for.
#ifndef PRG2ZARVO_POSIX_POSIX_IO_H_
#define PRG2ZARVO_POSIX_POSIX_IO_H_

#include <cstddef>

namespace prg2zarvo {

// Reads up to `size` bytes, retrying when a signal interrupts the call.
// Returns the count, 0 at the end, or -1 with errno set.
long ReadSome(int fd, char* buffer, std::size_t size);

// Writes all `size` bytes, retrying after interruptions and short writes.
// Returns false with errno set when a write fails (ENOSPC when the system
// accepts no more bytes without saying why); what was written stays written.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_POSIX_POSIX_IO_H_
