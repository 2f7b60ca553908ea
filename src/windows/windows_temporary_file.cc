// Temporary files, atomic replacement and durability over Win32 calls, the
// removal of temporary files when Ctrl-C, Ctrl-Break or the closing of the
// console stops the process, and of those a killed process left.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"
#include "platform/temporary_file_place.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

namespace {

// The temporary files not yet committed or discarded, by key, with their
// system paths.
std::mutex registry_mutex;
std::atomic<std::uint64_t> next_key{1};

std::map<std::uint64_t, std::wstring>& Registry() {
  static std::map<std::uint64_t, std::wstring> paths;
  return paths;
}

void UnregisterKey(std::uint64_t key) {
  if (key == 0) return;
  std::lock_guard<std::mutex> lock(registry_mutex);
  Registry().erase(key);
}

std::function<void()>& BeforeExit() {
  static std::function<void()> before_exit;
  return before_exit;
}

// Runs on a thread of its own when the console stops the process: removes
// every temporary file (one still open goes when the process closes it)
// and ends the process as Ctrl-C ends it. The registry stays locked.
BOOL WINAPI CleanUpOnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  if (BeforeExit()) BeforeExit()();
  registry_mutex.lock();
  for (const auto& [key, path] : Registry()) ::DeleteFileW(path.c_str());
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

std::wstring Append(const std::wstring& directory, const std::string& name) {
  std::wstring path = directory;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + Widen(name);
}

// The byte whose lock tells that a temporary file is held: far past any
// content, so that the lock never stands in the way of reading or writing.
OVERLAPPED HeldByte() {
  OVERLAPPED held{};
  held.Offset = 0xFFFFFFF0;
  held.OffsetHigh = 0x7FFFFFFF;
  return held;
}

// Takes the lock of the held byte of `handle`, waiting for it (only a sweep
// holds the lock of a file it did not make, and only for a moment). A file
// system without locks leaves the file unlocked, and a sweep there removes
// nothing. False when a sweep took the lock first and removed the file.
bool HoldNewFile(HANDLE handle) {
  OVERLAPPED held = HeldByte();
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &held)) return true;
  FILE_STANDARD_INFO info;
  return !::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) ||
         !info.DeletePending;
}

// Which file PATH names now, without following a link at it.
bool IdOfPath(const std::wstring& path, FileId* id) {
  OpenMode mode;
  mode.desired = FILE_READ_ATTRIBUTES;
  const HANDLE handle = OpenSystemPath(path, mode, true);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FileInfo info;
  const bool described = !InfoOfHandle(handle, &info);
  ::CloseHandle(handle);
  *id = info.id;
  return described;
}

// Removes the file PATH when it is a regular file whose lock no process
// holds.
bool RemoveIfAbandoned(const std::wstring& path) {
  OpenMode mode;
  mode.desired = GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES;
  const HANDLE handle = OpenSystemPath(path, mode, true);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool removed = false;
  FileInfo opened;
  FileId named;
  OVERLAPPED held = HeldByte();
  // With the lock taken, the name is checked again: the file may have been
  // renamed over its target, its lock released, after it was opened.
  if (!InfoOfHandle(handle, &opened) && opened.kind == FileKind::kRegular &&
      ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &held) &&
      IdOfPath(path, &named) && named == opened.id) {
    // A read-only file is removed as well.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    removed =
        ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
  ::CloseHandle(handle);
  return removed;
}

}  // namespace

// The directory a target's names are made in, by its system path: the
// caller's open directory, or one reached below the target's root without
// following a link.
class TemporaryFile::SystemPlace final : public TemporaryFile::Place {
 public:
  SystemError Open(const RootedPath& target) {
    return SystemDirectoryBelow(target.Parent(), &path_);
  }
  SystemError Use(const File& directory) {
    return PathOfHandle(reinterpret_cast<HANDLE>(directory.handle()), &path_) ? SystemError()
                                                                              : LastError();
  }

  SystemError Id(FileId* id) const override {
    OpenMode mode;
    mode.desired = FILE_READ_ATTRIBUTES;
    mode.flags = FILE_FLAG_BACKUP_SEMANTICS;
    const HANDLE handle = OpenSystemPath(path_, mode, false);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    FileInfo info;
    const SystemError error = InfoOfHandle(handle, &info);
    ::CloseHandle(handle);
    if (!error) *id = info.id;
    return error;
  }

  std::uint64_t Register(const RootedPath& /*target*/, const std::string& name) const override {
    const std::uint64_t key = next_key.fetch_add(1);
    std::lock_guard<std::mutex> lock(registry_mutex);
    Registry().emplace(key, Name(name));
    return key;
  }

  SystemError CreateHeld(const std::string& name, File* file, bool* taken) const override {
    const HANDLE handle =
        ::CreateFileW(Name(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE && HoldNewFile(handle)) {
      *file = File(reinterpret_cast<File::NativeHandle>(handle), true);
      return SystemError();
    }
    const DWORD code = handle != INVALID_HANDLE_VALUE ? ERROR_FILE_EXISTS : ::GetLastError();
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    *taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    return WinError(*taken ? ERROR_FILE_EXISTS : code);
  }

  SystemError Replace(const std::string& from, const std::string& to) const override {
    const std::wstring target = Name(to);
    if (::MoveFileExW(Name(from).c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return SystemError();
    }
    const SystemError error = LastError();
    // A directory in the target's place refuses the rename as access
    // denied; it is told as what it is, as POSIX tells it.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (error.kind() == ErrorKind::kAccessDenied && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return SystemError(ErrorKind::kIsDirectory);
    }
    return error;
  }

  SystemError RenameUnlessTaken(const std::string& from, const std::string& to,
                                bool* taken) const override {
    // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file.
    if (::MoveFileExW(Name(from).c_str(), Name(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
      return SystemError();
    }
    const DWORD code = ::GetLastError();
    *taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    return WinError(code);
  }

 private:
  // NAME in the directory, as a system path.
  std::wstring Name(const std::string& name) const { return Append(path_, name); }

  std::wstring path_;
};

SystemError TemporaryFile::OpenPlace(const RootedPath& target, std::unique_ptr<Place>* place) {
  auto opened = std::make_unique<SystemPlace>();
  const SystemError error = opened->Open(target);
  *place = std::move(opened);
  return error;
}

SystemError TemporaryFile::UsePlace(const File& directory, std::unique_ptr<Place>* place) {
  auto used = std::make_unique<SystemPlace>();
  const SystemError error = used->Use(directory);
  *place = std::move(used);
  return error;
}

std::uint64_t TemporaryFile::ProcessId() {
  return static_cast<std::uint64_t>(::GetCurrentProcessId());
}

void TemporaryFile::Unregister(std::uint64_t key) { UnregisterKey(key); }

// Closes `file` and returns what closing it reported, its lock kept in
// `*hold` (another handle of the same open file) for the rename after.
SystemError TemporaryFile::CloseHolding(File& file, File* hold) {
  HANDLE duplicate;
  if (file.is_open() &&
      ::DuplicateHandle(::GetCurrentProcess(), reinterpret_cast<HANDLE>(file.handle()),
                        ::GetCurrentProcess(), &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    *hold = File(reinterpret_cast<File::NativeHandle>(duplicate), true);
  }
  return file.Close();
}

SystemError TemporaryFile::Complete(unsigned permissions) {
  SystemError error = file_.SetPermissions(permissions);
  // No call flushes a whole file system without administrator's rights:
  // the file is flushed itself, before it is renamed.
  if (!error) error = file_.FlushToDisk();
  const SystemError close_error = file_.Close();
  return error ? error : close_error;
}

void TemporaryFile::Discard() {
  // Removed while still held, so that the name removed is this file's (it
  // goes once the file is closed).
  if (key_ != 0) {
    std::wstring path;
    {
      std::lock_guard<std::mutex> lock(registry_mutex);
      path = Registry()[key_];
    }
    // A read-only file is removed as well.
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
    UnregisterKey(std::exchange(key_, 0));
    name_.clear();
  }
  file_.Close();
}

SystemError RemoveAbandonedTemporaryFiles(const RootedPath& directory, std::size_t* removed) {
  *removed = 0;
  std::wstring path;
  const SystemError error = SystemDirectoryBelow(directory, &path);
  if (error) return error;
  const std::wstring pattern = Append(path, std::string(kTemporaryFilePrefix) + "*");
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? SystemError() : WinError(code);
  }
  // The search matches names in any letter case; only the exact ones are
  // taken.
  std::vector<std::string> names;
  do {
    const std::string name = Narrow(found.cFileName);
    if (IsTemporaryFileName(name)) names.push_back(name);
  } while (::FindNextFileW(search, &found));
  const DWORD end = ::GetLastError();
  ::FindClose(search);
  for (const std::string& name : names) {
    if (RemoveIfAbandoned(Append(path, name))) ++*removed;
  }
  return end == ERROR_NO_MORE_FILES ? SystemError() : WinError(end);
}

// A rename made with MOVEFILE_WRITE_THROUGH is on disk when it returns, and
// Windows has no call that flushes a directory: what is left is to see
// that the directory is there.
SystemError SyncDirectory(const RootedPath& directory) {
  FileInfo info;
  return PathInfoBelow(directory, Links::kFollow, &info);
}

// Each file was flushed when it was completed (see Complete).
SystemError SyncFileSystems(const std::vector<RootedPath>& directories) {
  SystemError first_error;
  for (const RootedPath& directory : directories) {
    const SystemError error = SyncDirectory(directory);
    if (error && !first_error) first_error = error;
  }
  return first_error;
}

void InstallTemporaryFileCleanup(std::function<void()> before_exit) {
  static std::once_flag installed;
  std::call_once(installed, [&before_exit] {
    BeforeExit() = std::move(before_exit);
    ::SetConsoleCtrlHandler(CleanUpOnControl, TRUE);
  });
}

}  // namespace prg2zarvo
