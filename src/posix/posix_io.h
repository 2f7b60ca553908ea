// What the POSIX implementation shares: the one read loop, the one
// write-all loop, and errno turned into the platform's error value.
#ifndef PRG2ZARVO_POSIX_POSIX_IO_H_
#define PRG2ZARVO_POSIX_POSIX_IO_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// The error value for an errno.
SystemError ErrnoError(int error);
// The error value for the errno the last failed call left.
SystemError LastError();

// Reads up to `size` bytes, retrying when a signal interrupts the call.
// Returns the count, 0 at the end, or -1 with errno set.
long ReadSome(int fd, char* buffer, std::size_t size);

// As ReadSome, from `offset` on, without moving the descriptor's position.
long ReadSomeAt(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// Writes all `size` bytes, retrying after interruptions and short writes.
// Returns false with errno set when a write fails; a write that takes no
// bytes at all is taken as a full device (ENOSPC), since trying again
// would take none either. What was written stays written.
bool WriteAll(int fd, const char* data, std::size_t size);

// What a stat call found, as the platform's description of a file.
FileInfo InfoOf(const struct stat& st);

// The open flags for `access`, close-on-exec included.
int OpenFlags(FileAccess access);

// Opens DIRECTORY as OpenFileBelow reaches it, for looking names up in it
// (its contents need not be readable). Returns the descriptor, or -1 with
// `*error` set.
int OpenDirectoryBelow(const RootedPath& directory, SystemError* error);

// Removes the name RELATIVE below ROOT (a link itself, never what it
// names), reached as OpenFileBelow reaches it. Returns 0, or -1 with errno
// set. Allocates nothing and takes no lock: safe in a signal handler.
int RemoveBelow(const char* root, std::string_view relative);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_POSIX_POSIX_IO_H_
