// Making directories over CreateDirectoryW, and the current directory.
#include <string>

#include "platform/directory.h"
#include "platform/paths.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

// Gives the current directory with forward slashes, and creates a directory together with the
// parents it lacks. Creation climbs by recursion until PathInfo succeeds or no parent is left,
// then makes the directories from the top down. The first failure on the way ends the work and is
// returned.
SystemError CurrentDirectory(std::string* path) {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return LastError();
  std::wstring buffer(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return LastError();
  buffer.resize(length);
  *path = Narrow(buffer);
  for (char& c : *path) {
    if (c == '\\') c = '/';
  }
  return SystemError();
}

SystemError MakeDirectories(const std::string& directory) {
  if (directory.empty()) return SystemError();
  FileInfo info;
  if (!PathInfo(directory, Links::kFollow, &info)) {
    return info.kind == FileKind::kDirectory ? SystemError() : WinError(ERROR_DIRECTORY);
  }
  const std::string parent = DirectoryOf(directory);
  // A bare name has an empty parent and a root such as "C:/" is its own; either ends the
  // recursion.
  if (!parent.empty() && parent != directory) {
    const SystemError error = MakeDirectories(parent);
    if (error) return error;
  }
  // Another job may create the same directory at the same moment.
  if (!::CreateDirectoryW(SystemPath(directory).c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return LastError();
  }
  return SystemError();
}

}  // namespace prg2zarvo
