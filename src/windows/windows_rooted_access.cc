// Paths below a root reached never through a link (a symbolic link or a
// junction): one directory at a time, each opened as itself and refused
// when it is a reparse point; names in an open directory reached through
// the directory's own path; directories listed; locks.
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

namespace {

// A handle closed when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~ScopedHandle() { Reset(INVALID_HANDLE_VALUE); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  void Reset(HANDLE handle) {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

OpenMode LookUpMode() {
  OpenMode mode;
  mode.desired = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  mode.flags = FILE_FLAG_BACKUP_SEMANTICS;
  return mode;
}

// Opens the directory PATH as itself; `no_follow` refuses a link there
// (kSymbolicLink), and anything but a directory fails as a missing
// directory would.
SystemError OpenDirectory(const std::wstring& path, bool no_follow, ScopedHandle* directory) {
  directory->Reset(OpenSystemPath(path, LookUpMode(), no_follow));
  if (!directory->valid()) return LastError();
  FileInfo info;
  const SystemError error = InfoOfHandle(directory->get(), &info);
  if (error) return error;
  if (info.kind == FileKind::kSymbolicLink) return SystemError(ErrorKind::kSymbolicLink);
  if (info.kind != FileKind::kDirectory) return WinError(ERROR_DIRECTORY);
  return SystemError();
}

std::wstring Append(const std::wstring& directory, std::string_view name) {
  std::wstring path = directory;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + Widen(name);
}

// Walks from the root of `path` down the directories of its relative part,
// none of them a link, to the last component (`to_last`: that one too).
// Sets `*reached` to the system path of the directory reached and `*last`
// to the component left (empty with `to_last`).
SystemError Walk(const RootedPath& path, bool to_last, std::wstring* reached,
                 std::string_view* last) {
  std::wstring at = SystemPath(path.root);
  std::string_view relative = path.relative;
  *last = std::string_view();
  if (!to_last) {
    const std::size_t slash = relative.find_last_of("/\\");
    *last = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
  }
  ScopedHandle directory;
  SystemError error = OpenDirectory(at, false, &directory);
  if (error) return error;
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t slash = relative.find_first_of("/\\", start);
    if (slash == std::string_view::npos) slash = relative.size();
    if (slash > start) {
      at = Append(at, relative.substr(start, slash - start));
      error = OpenDirectory(at, true, &directory);
      if (error) return error;
    }
    start = slash + 1;
  }
  *reached = std::move(at);
  return SystemError();
}

// The system path of NAME in the open directory `directory`.
SystemError PathIn(const File& directory, const std::string& name, std::wstring* path) {
  std::wstring own;
  if (!PathOfHandle(reinterpret_cast<HANDLE>(directory.handle()), &own)) return LastError();
  *path = Append(own, name);
  return SystemError();
}

// Opens the file at the system path PATH for `access`; without following a
// link at it with `last` kNotFollowed (one there fails as kSymbolicLink).
SystemError OpenAt(const std::wstring& path, FileAccess access, Links last, File* file) {
  const bool no_follow = last == Links::kNotFollowed;
  const HANDLE handle = OpenSystemPath(path, OpenModeOf(access), no_follow);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  File opened(reinterpret_cast<File::NativeHandle>(handle), true);
  FileInfo info;
  const SystemError error = opened.Info(&info);
  if (error) return error;
  if (info.kind == FileKind::kSymbolicLink) return SystemError(ErrorKind::kSymbolicLink);
  if (access == FileAccess::kDirectory || access == FileAccess::kNamesIn) {
    if (info.kind != FileKind::kDirectory) return WinError(ERROR_DIRECTORY);
    NotePathOfHandle(handle, path);
  }
  *file = std::move(opened);
  return SystemError();
}

SystemError InfoAt(const std::wstring& path, Links last, FileInfo* info) {
  const HANDLE handle = OpenSystemPath(path, LookUpMode(), last == Links::kNotFollowed);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  const SystemError error = InfoOfHandle(handle, info);
  ::CloseHandle(handle);
  return error;
}

}  // namespace

SystemError SystemPathBelow(const RootedPath& path, std::wstring* system_path) {
  std::wstring directory;
  std::string_view last;
  const SystemError error = Walk(path, false, &directory, &last);
  if (error) return error;
  *system_path = last.empty() ? directory : Append(directory, last);
  return SystemError();
}

SystemError SystemDirectoryBelow(const RootedPath& directory, std::wstring* system_path) {
  std::string_view last;
  return Walk(directory, true, system_path, &last);
}

SystemError OpenFileBelow(const RootedPath& path, FileAccess access, Links last, File* file) {
  if (path.relative.empty()) return OpenFile(path.Whole(), access, file);
  std::wstring system_path;
  const SystemError error = SystemPathBelow(path, &system_path);
  return error ? error : OpenAt(system_path, access, last, file);
}

SystemError PathInfoBelow(const RootedPath& path, Links last, FileInfo* info) {
  if (path.relative.empty()) return PathInfo(path.Whole(), Links::kFollow, info);
  std::wstring system_path;
  const SystemError error = SystemPathBelow(path, &system_path);
  return error ? error : InfoAt(system_path, last, info);
}

SystemError OpenFileIn(const File& directory, const std::string& name, FileAccess access,
                       Links last, File* file) {
  std::wstring path;
  const SystemError error = PathIn(directory, name, &path);
  return error ? error : OpenAt(path, access, last, file);
}

SystemError PathInfoIn(const File& directory, const std::string& name, Links last, FileInfo* info) {
  std::wstring path;
  const SystemError error = PathIn(directory, name, &path);
  return error ? error : InfoAt(path, last, info);
}

SystemError RemoveFileIn(const File& directory, const std::string& name) {
  std::wstring path;
  const SystemError error = PathIn(directory, name, &path);
  if (error) return error;
  if (::DeleteFileW(path.c_str())) return SystemError();
  const DWORD code = ::GetLastError();
  return code == ERROR_FILE_NOT_FOUND ? SystemError() : WinError(code);
}

SystemError ListDirectory(const File& directory, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  const HANDLE handle = reinterpret_cast<HANDLE>(directory.handle());
  std::wstring own;
  if (!PathOfHandle(handle, &own)) return LastError();
  // Listed through the handle, from its start, however long its path.
  alignas(LONGLONG) char buffer[1 << 16];
  SystemError read_error;
  for (FILE_INFO_BY_HANDLE_CLASS what = FileIdBothDirectoryRestartInfo;;
       what = FileIdBothDirectoryInfo) {
    if (!::GetFileInformationByHandleEx(handle, what, buffer, sizeof buffer)) {
      if (::GetLastError() != ERROR_NO_MORE_FILES) read_error = LastError();
      break;
    }
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") entries->push_back({Narrow(name), {}, {}});
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  for (DirectoryEntry& entry : *entries) {
    entry.error = InfoAt(Append(own, entry.name), Links::kNotFollowed, &entry.info);
  }
  return read_error;
}

SystemError MakeDirectoriesBelow(const RootedPath& directory, File* made) {
  SystemError error = MakeDirectories(directory.root);
  if (error) return error;
  std::wstring at = SystemPath(directory.root);
  ScopedHandle current;
  error = OpenDirectory(at, false, &current);
  if (error) return error;
  const std::string_view relative = directory.relative;
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t slash = relative.find_first_of("/\\", start);
    if (slash == std::string_view::npos) slash = relative.size();
    if (slash > start) {
      at = Append(at, relative.substr(start, slash - start));
      error = OpenDirectory(at, true, &current);
      // Another job may create the same directory at the same moment.
      if (error.kind() == ErrorKind::kNotFound &&
          (::CreateDirectoryW(at.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)) {
        error = OpenDirectory(at, true, &current);
      }
      if (error) return error;
    }
    start = slash + 1;
  }
  if (made != nullptr) {
    NotePathOfHandle(current.get(), at);
    *made = File(reinterpret_cast<File::NativeHandle>(current.Release()), true);
  }
  return SystemError();
}

SystemError OpenLockFile(const RootedPath& path, File* file) {
  std::wstring system_path;
  SystemError error = path.relative.empty() ? SystemError() : SystemPathBelow(path, &system_path);
  if (error) return error;
  if (path.relative.empty()) system_path = SystemPath(path.Whole());
  OpenMode mode;
  mode.desired = GENERIC_READ;
  mode.disposition = OPEN_ALWAYS;
  mode.flags |= FILE_FLAG_BACKUP_SEMANTICS;
  const HANDLE handle = OpenSystemPath(system_path, mode, true);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  *file = File(reinterpret_cast<File::NativeHandle>(handle), true);
  FileInfo info;
  error = file->Info(&info);
  if (!error && info.kind != FileKind::kRegular) error = SystemError(ErrorKind::kNotRegularFile);
  if (error) file->Close();
  return error;
}

// A locked range of a file cannot be read by another process on Windows:
// the lock file names no holder there.
void NoteLockHolder(File& /*file*/) {}

void ForgetLockHolder(File& /*file*/) {}

std::uint64_t LockHolder(const File& /*file*/) { return 0; }

SystemError LockFile(const File& file, LockWait wait) {
  OVERLAPPED whole{};
  const DWORD flags =
      LOCKFILE_EXCLUSIVE_LOCK | (wait == LockWait::kDoNotWait ? LOCKFILE_FAIL_IMMEDIATELY : 0);
  if (::LockFileEx(reinterpret_cast<HANDLE>(file.handle()), flags, 0, MAXDWORD, MAXDWORD, &whole)) {
    return SystemError();
  }
  return LastError();
}

}  // namespace prg2zarvo
