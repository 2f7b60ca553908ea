// Temporary files, atomic replacement and durability over Win32 calls, and
// the removal of temporary files when Ctrl-C, Ctrl-Break or the closing of
// the console stops the process.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kTemporaryPrefix = ".prg2zarvo-tmp-";
constexpr int kRandomCharacters = 6;
constexpr int kTries = 100;

// The temporary files not yet committed or discarded, by key, with their
// system paths.
std::mutex registry_mutex;
std::atomic<std::uint64_t> next_key{1};

std::map<std::uint64_t, std::wstring>& Registry() {
  static std::map<std::uint64_t, std::wstring> paths;
  return paths;
}

void Unregister(std::uint64_t key) {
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

// Six characters from [0-9A-Za-z], different in every call.
std::string RandomCharacters() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^
      (counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL);
  // splitmix64's finaliser spreads every input bit over the output.
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string chars;
  for (int i = 0; i < kRandomCharacters; ++i) {
    chars += kAlphabet[x % 62];
    x /= 62;
  }
  return chars;
}

std::wstring Append(const std::wstring& directory, const std::string& name) {
  std::wstring path = directory;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + Widen(name);
}

}  // namespace

// The directory a target's names are made in, by its system path: the
// caller's open directory, or one reached below the target's root without
// following a link.
class TemporaryFile::Place {
 public:
  SystemError Open(const RootedPath& target) {
    return SystemDirectoryBelow(target.Parent(), &path_);
  }
  SystemError Use(const File& directory) {
    return PathOfHandle(reinterpret_cast<HANDLE>(directory.handle()), &path_) ? SystemError()
                                                                              : LastError();
  }

  // NAME in the directory, as a system path.
  std::wstring Name(const std::string& name) const { return Append(path_, name); }
  // Which directory it is.
  SystemError Id(FileId* id) const {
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

 private:
  std::wstring path_;
};

TemporaryFile::~TemporaryFile() { Discard(); }

SystemError TemporaryFile::Create(const RootedPath& target) {
  Place place;
  const SystemError error = place.Open(target);
  return error ? error : CreateIn(target, place);
}

SystemError TemporaryFile::Create(const RootedPath& target, const File& directory) {
  Place place;
  const SystemError error = place.Use(directory);
  return error ? error : CreateIn(target, place);
}

SystemError TemporaryFile::CreateIn(const RootedPath& target, const Place& place) {
  Discard();
  target_ = target;
  const SystemError error = place.Id(&directory_);
  if (error) return error;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::string name(kTemporaryPrefix);
    name += RandomCharacters();
    const std::wstring path = place.Name(name);
    // The name is registered before the file exists, so that a stop
    // arriving in between still finds it.
    const std::uint64_t key = next_key.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(registry_mutex);
      Registry().emplace(key, path);
    }
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file_ = File(reinterpret_cast<File::NativeHandle>(handle), true);
      name_ = std::move(name);
      key_ = key;
      return SystemError();
    }
    const DWORD open_error = ::GetLastError();
    Unregister(key);
    if (open_error != ERROR_FILE_EXISTS && open_error != ERROR_ALREADY_EXISTS) {
      return WinError(open_error);
    }
  }
  return WinError(ERROR_FILE_EXISTS);
}

SystemError TemporaryFile::Complete(unsigned permissions) {
  SystemError error = file_.SetPermissions(permissions);
  // No call flushes a whole file system without administrator's rights:
  // the file is flushed itself, before it is renamed.
  if (!error) error = file_.FlushToDisk();
  const SystemError close_error = file_.Close();
  return error ? error : close_error;
}

SystemError TemporaryFile::Rename() {
  Place place;
  const SystemError error = file_.Close();
  return RenameIn(error ? error : place.Open(target_), place);
}

SystemError TemporaryFile::Rename(const File& directory) {
  Place place;
  SystemError error = file_.Close();
  if (!error) error = place.Use(directory);
  return RenameIn(error, place);
}

SystemError TemporaryFile::RenameIn(SystemError error, const Place& place) {
  FileId directory;
  if (!error) error = place.Id(&directory);
  // The directory was moved away and another put in its place: the file is
  // not there to be renamed.
  if (!error && directory != directory_) error = SystemError(ErrorKind::kPathNotFound);
  const std::wstring target = place.Name(target_.Name());
  if (!error && !::MoveFileExW(place.Name(name_).c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastError();
    // A directory in the target's place refuses the rename as access
    // denied; it is told as what it is, as POSIX tells it.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (error.kind() == ErrorKind::kAccessDenied && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = SystemError(ErrorKind::kIsDirectory);
    }
  }
  if (error) {
    Discard();
    return error;
  }
  Unregister(std::exchange(key_, 0));
  name_.clear();
  return SystemError();
}

SystemError TemporaryFile::RenameToNewName(const File& directory, const std::string& name,
                                           bool* taken) {
  *taken = false;
  Place place;
  SystemError error = file_.Close();
  if (!error) error = place.Use(directory);
  FileId id;
  if (!error) error = place.Id(&id);
  if (!error && id != directory_) error = SystemError(ErrorKind::kPathNotFound);
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file.
  if (!error &&
      !::MoveFileExW(place.Name(name_).c_str(), place.Name(name).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
      *taken = true;
      return SystemError();
    }
    error = WinError(code);
  }
  if (error) {
    Discard();
    return error;
  }
  Unregister(std::exchange(key_, 0));
  name_.clear();
  return SystemError();
}

SystemError TemporaryFile::Commit(unsigned permissions, Durability durability) {
  SystemError error = file_.SetPermissions(permissions);
  if (!error && durability == Durability::kSynced) error = file_.FlushToDisk();
  if (!error) error = Rename();
  if (error) {
    Discard();
    return error;
  }
  return durability == Durability::kSynced ? SyncDirectory(target_.Parent()) : SystemError();
}

void TemporaryFile::Discard() {
  file_.Close();
  if (key_ != 0) {
    std::wstring path;
    {
      std::lock_guard<std::mutex> lock(registry_mutex);
      path = Registry()[key_];
    }
    // A read-only file is removed as well.
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
    Unregister(std::exchange(key_, 0));
    name_.clear();
  }
}

SystemError ReplaceFileAtomically(const RootedPath& path, std::string_view content,
                                  unsigned permissions, Durability durability) {
  TemporaryFile temporary;
  const SystemError error = temporary.Create(path);
  if (error) return error;
  if (!temporary.file().Write(content.data(), content.size())) return temporary.file().error();
  return temporary.Commit(permissions, durability);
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
