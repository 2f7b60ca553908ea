// Making directories over mkdir, and the current directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/directory.h"
#include "platform/paths.h"
#include "posix/posix_io.h"

namespace prg2zarvo {

// The path length is not known beforehand, so the buffer grows through 256, 512, 1024 bytes and so
// on while getcwd reports ERANGE. On other failures *path is left alone.
SystemError CurrentDirectory(std::string* path) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // The string still has the whole buffer's length; cut it at the terminating NUL.
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      *path = std::move(buffer);
      return SystemError();
    }
    if (errno != ERANGE) return LastError();
    buffer.resize(buffer.size() * 2);
  }
}

SystemError MakeDirectories(const std::string& directory) {
  if (directory.empty()) return SystemError();
  FileInfo info;
  if (!PathInfo(directory, Links::kFollow, &info)) {
    return info.kind == FileKind::kDirectory ? SystemError() : ErrnoError(ENOTDIR);
  }
  const std::string parent = DirectoryOf(directory);
  if (!parent.empty() && parent != directory) {
    // Parents come first: "a/b/c" makes "a", then "a/b", then itself. The recursion ends at an
    // existing directory or an empty parent.
    const SystemError error = MakeDirectories(parent);
    if (error) return error;
  }
  // Another job may create the same directory at the same moment.
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) return LastError();
  return SystemError();
}

}  // namespace prg2zarvo
