// Win32 error codes as the platform's error kinds, and their texts.
#include <string>

#include "platform/system_error.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

namespace {

ErrorKind KindOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return ErrorKind::kNone;
    case ERROR_FILE_NOT_FOUND:
      return ErrorKind::kNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return ErrorKind::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
      return ErrorKind::kAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_PIPE_BUSY:
    case ERROR_USER_MAPPED_FILE:
      return ErrorKind::kBusy;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::kTooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorKind::kDiskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ErrorKind::kOutOfMemory;
    case ERROR_FILE_TOO_LARGE:
      return ErrorKind::kTooLarge;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_CANT_ACCESS_FILE:
      return ErrorKind::kSymbolicLink;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
      return ErrorKind::kInputOutput;
    default:
      return ErrorKind::kOther;
  }
}

// The text of each kind, in the words the C library uses on POSIX, so that
// diagnostics and reports read the same on every platform.
const char* TextOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone:
      return "Success";
    case ErrorKind::kNotFound:
    case ErrorKind::kPathNotFound:
      return "No such file or directory";
    case ErrorKind::kAccessDenied:
      return "Permission denied";
    case ErrorKind::kIsDirectory:
      return "Is a directory";
    case ErrorKind::kBusy:
      return "Device or resource busy";
    case ErrorKind::kTooManyFiles:
      return "Too many open files";
    case ErrorKind::kDiskFull:
      return "No space left on device";
    case ErrorKind::kTooLarge:
      return "File too large";
    case ErrorKind::kSymbolicLink:
      return "Is a symbolic link, which is not followed here";
    case ErrorKind::kNotRegularFile:
      return "Not a regular file";
    case ErrorKind::kOutOfMemory:
      return "Cannot allocate memory";
    case ErrorKind::kInputOutput:
      return "Input/output error";
    case ErrorKind::kOther:
      return nullptr;
  }
  return nullptr;
}

// The system's message for `code`, without the line end and full stop it
// closes with; the number where the system has no message.
std::string MessageOf(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer),
      0, nullptr);
  std::string text = length > 0 ? Narrow(std::wstring_view(buffer, length)) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "Error " + std::to_string(code) : text;
}

}  // namespace

SystemError WinError(DWORD error) { return SystemError(KindOf(error), static_cast<int>(error)); }

SystemError LastError() { return WinError(::GetLastError()); }

std::string ErrorText(const SystemError& error) {
  // A file where a directory belongs: the one missing path with a word of
  // its own on POSIX.
  if (error.code() == ERROR_DIRECTORY) return "Not a directory";
  // Only what no kind names is told in the system's own words.
  const char* text = TextOf(error.kind());
  if (text != nullptr) return text;
  return error.code() != 0 ? MessageOf(static_cast<DWORD>(error.code())) : "Input/output error";
}

}  // namespace prg2zarvo
