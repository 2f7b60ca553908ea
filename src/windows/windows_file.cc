// Files over Win32 handles, and the conversions at the edge: UTF-8 paths
// to wide system paths, a handle's description to FileInfo.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/file.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

namespace {

HANDLE Handle(File::NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Both sides count in units of 100 nanoseconds, the unit of a FILETIME.
constexpr std::int64_t kEpochIn100ns = 116444736000000000;  // 1601 to 1970

// The epoch is taken off before the multiplication: a present-day time multiplied by 100 first
// would not fit 64 signed bits. A value 10,000,000 units past the epoch gives 1,000,000,000, one
// second.
std::int64_t NanosecondsSince1970(std::int64_t windows_time) {
  return (windows_time - kEpochIn100ns) * 100;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
std::int64_t TimeOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

// substr stops at the end of `text`, so a text shorter than the prefix compares unequal and
// nothing throws.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The paths noted for open directories, by handle.
std::mutex noted_mutex;
// Follows the size of the map and changes only under the mutex, so that closing a file while no
// directory is noted can skip the lock.
std::atomic<std::size_t> noted_count{0};
// Built on first use. Callers hold noted_mutex for as long as they use the map or an iterator into
// it.
std::unordered_map<HANDLE, std::wstring>& NotedPaths() {
  static std::unordered_map<HANDLE, std::wstring> paths;
  return paths;
}

void ForgetPathOfHandle(HANDLE handle) {
  if (noted_count.load() == 0) return;
  std::lock_guard<std::mutex> lock(noted_mutex);
  // Erasing a handle that was not noted does nothing, so File::Close need not know whether it
  // closes a directory.
  NotedPaths().erase(handle);
  noted_count.store(NotedPaths().size());
}

}  // namespace

std::wstring Widen(std::string_view text) {
  // The conversion call treats a size of 0 as an error, so empty text is answered here.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  // The first call only measures and the second fills. As the size is passed, no terminating null
  // is counted or written.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// Works as Widen does, measuring first. A surrogate without its partner becomes U+FFFD, so a pair
// has to arrive in one call to survive.
std::string Narrow(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// With C:\work as the current directory, "src/a.txt" becomes "\\?\C:\work\src\a.txt", and
// "//server/share/a" becomes "\\?\UNC\server\share\a". An empty path means the current directory.
// When the system cannot resolve the path, it is returned with only its separators changed, and
// the open that follows reports the error.
std::wstring SystemPath(const std::string& path) {
  std::wstring wide = Widen(path.empty() ? std::string(".") : path);
  for (wchar_t& c : wide) {
    // This has to come before the prefix is added: behind "\\?\" the system no longer takes a
    // slash as a separator.
    if (c == L'/') c = L'\\';
  }
  // Already in a prefixed form, so it must not be resolved or prefixed a second time.
  if (StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\")) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // The measuring call counts the terminating null and this one does not, so success is below
  // `needed`. A larger result means the full path grew between the two calls, for instance through
  // a change of the current directory.
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  // A device ("NUL", "CON") keeps the form the system gave it.
  if (StartsWith(full, L"\\\\.\\")) return full;
  // The two leading backslashes are dropped, because "UNC\" stands in their place.
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

void NotePathOfHandle(HANDLE handle, const std::wstring& path) {
  std::lock_guard<std::mutex> lock(noted_mutex);
  // Assignment replaces an older entry under the same handle value.
  NotedPaths()[handle] = path;
  noted_count.store(NotedPaths().size());
}

bool PathOfHandle(HANDLE handle, std::wstring* path) {
  {
    // The lock covers the lookup and the copy only; the system is asked without it.
    std::lock_guard<std::mutex> lock(noted_mutex);
    const auto noted = NotedPaths().find(handle);
    if (noted != NotedPaths().end()) {
      *path = noted->second;
      return true;
    }
  }
  constexpr DWORD kLongest = 32768;
  // From here on the caller's string is overwritten, so after a false return it holds nothing
  // usable.
  path->assign(kLongest, L'\0');
  const DWORD length =
      ::GetFinalPathNameByHandleW(handle, path->data(), kLongest, FILE_NAME_NORMALIZED);
  // On success the length leaves out the terminating null; a buffer too small gives the size
  // needed instead, which is at least kLongest.
  if (length == 0 || length >= kLongest) return false;
  path->resize(length);
  return true;
}

bool IsLinkAttributes(DWORD attributes) {
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass the bit test, so it is ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The description is built in a local and copied out at the end, so `info` is untouched on
// failure.
SystemError InfoOfHandle(HANDLE handle, FileInfo* info) {
  FileInfo described;
  const DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    // FILE_TYPE_UNKNOWN is both a valid answer and the sign of failure; only the last error tells
    // them apart.
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastError();
    described.kind = type == FILE_TYPE_PIPE ? FileKind::kPipe : FileKind::kOther;
    described.permissions = 0666;
    *info = described;
    return SystemError();
  }
  BY_HANDLE_FILE_INFORMATION by_handle;
  if (!::GetFileInformationByHandle(handle, &by_handle)) return LastError();
  const DWORD attributes = by_handle.dwFileAttributes;
  // Tested before the directory attribute, since a link to a directory carries both. A link shows
  // up here only if the handle was opened on the reparse point itself.
  if (IsLinkAttributes(attributes)) {
    described.kind = FileKind::kSymbolicLink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    described.kind = FileKind::kDirectory;
  } else {
    described.kind = FileKind::kRegular;
  }
  described.size =
      (static_cast<std::uint64_t>(by_handle.nFileSizeHigh) << 32) | by_handle.nFileSizeLow;
  // The volume's serial number and the file index together tell whether two handles are open on
  // the same file.
  described.id.device = by_handle.dwVolumeSerialNumber;
  described.id.file =
      (static_cast<std::uint64_t>(by_handle.nFileIndexHigh) << 32) | by_handle.nFileIndexLow;
  // Windows knows only a read-only attribute: it takes the write bits away.
  described.permissions = described.kind == FileKind::kDirectory ? 0777 : 0666;
  // 0666 becomes 0444, and a directory's 0777 becomes 0555.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) described.permissions &= ~0222u;
  described.modified_ns = NanosecondsSince1970(TimeOf(by_handle.ftLastWriteTime));
  // Stands in for the change time in case the query below fails, which is not treated as an error.
  described.changed_ns = described.modified_ns;
  FILE_BASIC_INFO basic;
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    described.changed_ns = NanosecondsSince1970(basic.ChangeTime.QuadPart);
  }
  *info = described;
  return SystemError();
}

// Each case changes only what differs from the defaults of OpenMode, so an access that sets no
// disposition requires the file to exist.
OpenMode OpenModeOf(FileAccess access) {
  OpenMode mode;
  switch (access) {
    case FileAccess::kRead:
    case FileAccess::kReadWithoutWaiting:
      mode.desired = GENERIC_READ;
      // CreateFileW refuses a directory without this flag. A read may therefore get a directory,
      // which ReadSmallFile checks for.
      mode.flags |= FILE_FLAG_BACKUP_SEMANTICS;
      break;
    case FileAccess::kWriteFromStart:
      mode.desired = GENERIC_WRITE;
      // Creates a missing file and empties an existing one, unlike kWriteInPlace, which keeps the
      // contents.
      mode.disposition = CREATE_ALWAYS;
      break;
    case FileAccess::kWriteInPlace:
      mode.desired = GENERIC_WRITE;
      break;
    case FileAccess::kAppend:
      // Every write goes to the end, whatever else writes the file; a link
      // in the file's place is not followed.
      mode.desired = FILE_APPEND_DATA | SYNCHRONIZE;
      mode.flags |= FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case FileAccess::kDirectory:
      mode.desired = GENERIC_READ;
      mode.flags |= FILE_FLAG_BACKUP_SEMANTICS;
      break;
    case FileAccess::kNamesIn:
      mode.desired = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
      mode.flags |= FILE_FLAG_BACKUP_SEMANTICS;
      break;
  }
  return mode;
}

HANDLE OpenSystemPath(const std::wstring& path, const OpenMode& mode, bool no_follow) {
  // A read-only file refuses every writer, also an administrator (and so
  // under Wine, which leaves the check to a host that lets root write).
  const bool writes = (mode.desired & (GENERIC_WRITE | FILE_APPEND_DATA)) != 0;
  // CREATE_NEW fails on any existing file anyway, so there is no attribute to look at.
  if (writes && mode.disposition != CREATE_NEW) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      // The last error was set just before, so callers can use LastError() as they do after a
      // failed CreateFileW.
      return INVALID_HANDLE_VALUE;
    }
  }
  const DWORD flags = mode.flags | (no_follow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return ::CreateFileW(path.c_str(), mode.desired,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       mode.disposition, flags, nullptr);
}

// Returns the number of bytes read, 0 at the end of the input, or -1 with the reason kept in
// error_.
long File::Read(char* buffer, std::size_t size) {
  DWORD read = 0;
  // At most 1 GiB at a time, which fits both the DWORD and the 32-bit long that is returned.
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (::ReadFile(Handle(handle_), buffer, want, &read, nullptr)) return static_cast<long>(read);
  const DWORD error = ::GetLastError();
  // The writer of a pipe closed it: the end of the input.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  error_ = WinError(error);
  return -1;
}

bool File::Write(const char* data, std::size_t size) {
  // WriteFile may take less than it was given, so the loop goes on from what was written. Zero
  // bytes succeed without a system call.
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!::WriteFile(Handle(handle_), data, chunk, &written, nullptr)) {
      error_ = LastError();
      return false;
    }
    if (written == 0) {
      // Trying again would take nothing either.
      error_ = WinError(ERROR_DISK_FULL);
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

SystemError File::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                         std::size_t* count) const {
  *count = 0;
  // The offset travels in two halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!::ReadFile(Handle(handle_), buffer, want, &read, &at)) {
    const DWORD error = ::GetLastError();
    // A read at or past the end is a success with a count of 0, which CopyFileContents takes as
    // its signal to stop.
    return error == ERROR_HANDLE_EOF ? SystemError() : WinError(error);
  }
  *count = read;
  return SystemError();
}

SystemError File::Info(FileInfo* info) const { return InfoOfHandle(Handle(handle_), info); }

// Reads `from` from offset 0 wherever its position stands, and writes at the current position of
// `to`. A failure midway leaves what was already written.
SystemError CopyFileContents(File& from, File& to) {
  constexpr std::size_t kBuffer = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  for (std::uint64_t done = 0;;) {
    std::size_t count = 0;
    const SystemError error = from.ReadAt(done, buffer.get(), kBuffer, &count);
    if (error) return error;
    if (count == 0) return SystemError();
    if (!to.Write(buffer.get(), count)) return to.error();
    done += count;
  }
}

SystemError File::Position(std::uint64_t* offset) const {
  LARGE_INTEGER zero{};
  LARGE_INTEGER at{};
  // A move by zero from the current position changes nothing and reports where it is.
  if (!::SetFilePointerEx(Handle(handle_), zero, &at, FILE_CURRENT)) return LastError();
  *offset = static_cast<std::uint64_t>(at.QuadPart);
  return SystemError();
}

SystemError File::Seek(std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN)) return LastError();
  return SystemError();
}

// Only the owner's write bit counts: 0444 sets the read-only attribute, 0644 clears it, and the
// other bits are ignored.
SystemError File::SetPermissions(unsigned permissions) {
  FILE_BASIC_INFO basic;
  // Setting this record writes the times along with the attributes, so it is read first and goes
  // back with only the attribute changed.
  if (!::GetFileInformationByHandleEx(Handle(handle_), FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  const DWORD before = basic.FileAttributes;
  if ((permissions & 0200) == 0) {
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
  } else {
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  }
  if (basic.FileAttributes == before) return SystemError();
  // Zero tells the system to leave the attributes alone, so clearing the last one has to be
  // written as FILE_ATTRIBUTE_NORMAL.
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(Handle(handle_), FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  return SystemError();
}

SystemError File::FlushToDisk() {
  if (::FlushFileBuffers(Handle(handle_))) return SystemError();
  const DWORD error = ::GetLastError();
  // Pipes, consoles and file systems that keep nothing to flush.
  if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION ||
      error == ERROR_NOT_SUPPORTED) {
    return SystemError();
  }
  return WinError(error);
}

void File::StartWriteBack(std::uint64_t /*offset*/, std::uint64_t /*length*/) {
  // Windows writes back on its own; there is no call to hurry it.
}

SystemError File::Close() {
  if (handle_ == kNoHandle) return SystemError();
  // The member is emptied first, so a second Close does nothing, even if closing the handle fails.
  const HANDLE handle = Handle(std::exchange(handle_, kNoHandle));
  if (!owned_) return SystemError();
  // Must come before CloseHandle: the system may give the same handle value to another file at
  // once, and the old path would then be taken for that file's.
  ForgetPathOfHandle(handle);
  return ::CloseHandle(handle) ? SystemError() : LastError();
}

SystemError OpenFile(const std::string& path, FileAccess access, File* file) {
  const OpenMode mode = OpenModeOf(access);
  const std::wstring system_path = SystemPath(path);
  const HANDLE handle = OpenSystemPath(system_path, mode, false);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  File opened(reinterpret_cast<File::NativeHandle>(handle), true);
  // The flags for these two also open plain files, so the kind is checked before the path is noted
  // for PathOfHandle.
  if (access == FileAccess::kDirectory || access == FileAccess::kNamesIn) {
    FileInfo info;
    const SystemError error = opened.Info(&info);
    if (error) return error;
    if (info.kind != FileKind::kDirectory) return WinError(ERROR_DIRECTORY);
    NotePathOfHandle(handle, system_path);
  }
  *file = std::move(opened);
  return SystemError();
}

SystemError OpenUnnamedFile(const std::string& directory, const std::string& name, File* file) {
  // A file removed when its last handle closes, whatever ends the process.
  static std::atomic<unsigned> counter{0};
  // Names look like "name-1234-0", from the process id and a counter shared by all calls.
  // CREATE_NEW refuses a name in use, and only that failure leads to another attempt.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        JoinPath(directory, name + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                std::to_string(counter.fetch_add(1)));
    const HANDLE handle = ::CreateFileW(
        SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      *file = File(reinterpret_cast<File::NativeHandle>(handle), true);
      return SystemError();
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  return WinError(ERROR_FILE_EXISTS);
}

std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  if (directory != nullptr && *directory != '\0') return directory;
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  // A buffer too small is reported as the length needed, so a large value means that nothing
  // usable was written.
  if (length == 0 || length > MAX_PATH + 1) return ".";
  std::string path = Narrow(std::wstring_view(buffer, length));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // "C:/Temp/" loses its last slash, but "C:/" keeps it, since "C:" alone means the current
  // directory of that drive.
  if (path.size() > 3 && path.back() == '/') path.pop_back();
  return path;
}

SystemError PathInfo(const std::string& path, Links links, FileInfo* info) {
  OpenMode mode;
  mode.desired = FILE_READ_ATTRIBUTES;
  // Needed for directories to open as well.
  mode.flags = FILE_FLAG_BACKUP_SEMANTICS;
  // With links not followed, the reparse point itself is opened and InfoOfHandle reports a
  // symbolic link; otherwise the target is described.
  const HANDLE handle = OpenSystemPath(SystemPath(path), mode, links == Links::kNotFollowed);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  const SystemError error = InfoOfHandle(handle, info);
  ::CloseHandle(handle);
  return error;
}

SystemError ReadSmallFile(const std::string& path, std::size_t limit, std::string* text) {
  text->clear();
  File file;
  SystemError error = OpenFile(path, FileAccess::kRead, &file);
  FileInfo info;
  // Runs only if the open succeeded, so the one check below covers both steps.
  if (!error) error = file.Info(&info);
  if (error) return error;
  // A directory opens for reading here, where POSIX refuses to read it.
  if (info.kind == FileKind::kDirectory) return SystemError(ErrorKind::kIsDirectory);
  return ReadAll(file, limit, text);
}

// Who may write a file on Windows is said by its access control list, not by
// permission bits (FileInfo gives every writable file 0666) nor by its owner
// alone; nothing here is compared.
OtherWriters WhoElseMayWrite(const FileInfo&) { return OtherWriters::kNone; }

// The same value InfoOfHandle reports for a regular file without the read-only attribute.
unsigned NewFilePermissions() { return 0666; }

}  // namespace prg2zarvo
