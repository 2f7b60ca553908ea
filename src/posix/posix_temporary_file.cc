// Temporary files, atomic replacement and durability over POSIX calls, the
// removal of temporary files when a signal stops the process, and of those
// a process stopped by SIGKILL left.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"
#include "platform/temporary_file_place.h"
#include "posix/posix_io.h"

namespace prg2zarvo {

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files not yet committed or discarded, by key. Guarded by
// `registry_busy`, a lock that only ever spins: the cleanup, which may run
// in a signal handler, takes it and never waits for it.
std::atomic<bool> registry_busy{false};
std::atomic<int> deferred_signal{0};
std::atomic<std::uint64_t> next_key{1};

std::map<std::uint64_t, RootedPath>& Registry() {
  static std::map<std::uint64_t, RootedPath> paths;
  return paths;
}

// Removes every registered temporary file and ends the process by
// `signal_number`. Holds the registry's lock, never releases it (no
// temporary file can be made any more) and allocates nothing.
[[noreturn]] void RemoveAllAndRaise(int signal_number) {
  for (const auto& [key, path] : Registry()) RemoveBelow(path.root.c_str(), path.relative);
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

// Holds the registry's lock. A signal that came while it was held, and
// found its handler unable to clean up, is acted on when it is released.
class RegistryLock {
 public:
  RegistryLock() {
    while (registry_busy.exchange(true)) std::this_thread::yield();
  }
  ~RegistryLock() {
    registry_busy.store(false);
    const int signal_number = deferred_signal.load();
    if (signal_number != 0 && !registry_busy.exchange(true)) RemoveAllAndRaise(signal_number);
  }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
};

void UnregisterKey(std::uint64_t key) {
  if (key == 0) return;
  RegistryLock lock;
  Registry().erase(key);
}

// The handler where no cleanup thread could be started.
void CleanUpOnSignal(int signal_number) {
  deferred_signal.store(signal_number);
  if (!registry_busy.exchange(true)) RemoveAllAndRaise(signal_number);
}

// Takes the exclusive lock of `fd`, waiting for it (only a sweep holds the
// lock of a file it did not make, and only for a moment). A file system
// without locks leaves the file unlocked, and a sweep there removes
// nothing. False when the file lost its name while this waited: a sweep
// took the lock first and removed it.
bool HoldNewFile(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return true;
  }
  struct stat st;
  return ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}

// The names in the directory `fd` that a TemporaryFile could have.
SystemError TemporaryNamesIn(int fd, std::vector<std::string>* names) {
  const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return LastError();
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    const SystemError error = LastError();
    ::close(listed);
    return error;
  }
  errno = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    if (IsTemporaryFileName(entry->d_name)) names->push_back(entry->d_name);
  }
  const SystemError error = ErrnoError(errno);
  ::closedir(dir);
  return error;
}

// Removes NAME from the directory `directory` when it is a regular file
// whose lock no process holds.
bool RemoveIfAbandoned(int directory, const std::string& name) {
  const int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened;
  struct stat named;
  // With the lock taken, the name is checked again: the file may have been
  // renamed over its target, its lock released, after it was opened.
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    removed = ::unlinkat(directory, name.c_str(), 0) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

// The directory a target's names are made in: a descriptor of it, the
// caller's or one reached below the target's root without following a
// link; or, for a target right in its root, the root by its path (the root
// is followed anyway), which takes no descriptor.
class TemporaryFile::SystemPlace final : public TemporaryFile::Place {
 public:
  SystemPlace() = default;
  ~SystemPlace() override {
    if (owned_) ::close(fd_);
  }
  SystemPlace(const SystemPlace&) = delete;
  SystemPlace& operator=(const SystemPlace&) = delete;

  SystemError Open(const RootedPath& target) {
    const RootedPath directory = target.Parent();
    if (directory.relative.empty()) {
      prefix_ = directory.root.empty() ? "" : JoinPath(directory.root, "");
      return SystemError();
    }
    SystemError error;
    fd_ = OpenDirectoryBelow(directory, &error);
    owned_ = fd_ >= 0;
    return owned_ ? SystemError() : error;
  }
  void Use(const File& directory) { fd_ = static_cast<int>(directory.handle()); }

  SystemError Id(FileId* id) const override {
    if (fd_ == AT_FDCWD) return SystemError();
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastError();
    *id = InfoOf(st).id;
    return SystemError();
  }

  std::uint64_t Register(const RootedPath& target, const std::string& name) const override {
    const std::uint64_t key = next_key.fetch_add(1);
    RegistryLock lock;
    Registry().emplace(key, target.Parent().Below(name));
    return key;
  }

  SystemError CreateHeld(const std::string& name, File* file, bool* taken) const override {
    const int fd =
        ::openat(fd_, Name(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && HoldNewFile(fd)) {
      *file = File(fd, true);
      return SystemError();
    }
    const SystemError error = fd >= 0 ? ErrnoError(EEXIST) : LastError();
    if (fd >= 0) ::close(fd);
    *taken = error.code() == EEXIST;
    return error;
  }

  SystemError Replace(const std::string& from, const std::string& to) const override {
    if (::renameat(fd_, Name(from).c_str(), fd_, Name(to).c_str()) != 0) return LastError();
    return SystemError();
  }

  SystemError RenameUnlessTaken(const std::string& from_name, const std::string& to_name,
                                bool* taken) const override {
    const std::string from = Name(from_name);
    const std::string to = Name(to_name);
#ifdef SYS_renameat2
    long renamed = ::syscall(SYS_renameat2, fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE);
#else
    long renamed = -1;
    errno = ENOSYS;
#endif
    // A file system without the call gets a second name made where none is,
    // and the first removed.
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
      renamed = ::linkat(fd_, from.c_str(), fd_, to.c_str(), 0);
      if (renamed == 0) ::unlinkat(fd_, from.c_str(), 0);
    }
    if (renamed == 0) return SystemError();
    *taken = errno == EEXIST;
    return LastError();
  }

 private:
  // NAME in the directory, as the calls on fd_ take it.
  std::string Name(const std::string& name) const { return prefix_ + name; }

  int fd_ = AT_FDCWD;
  bool owned_ = false;
  std::string prefix_;
};

SystemError TemporaryFile::OpenPlace(const RootedPath& target, std::unique_ptr<Place>* place) {
  auto opened = std::make_unique<SystemPlace>();
  const SystemError error = opened->Open(target);
  *place = std::move(opened);
  return error;
}

SystemError TemporaryFile::UsePlace(const File& directory, std::unique_ptr<Place>* place) {
  auto used = std::make_unique<SystemPlace>();
  used->Use(directory);
  *place = std::move(used);
  return SystemError();
}

std::uint64_t TemporaryFile::ProcessId() { return static_cast<std::uint64_t>(::getpid()); }

void TemporaryFile::Unregister(std::uint64_t key) { UnregisterKey(key); }

// Closes `file` and returns what closing it reported, its lock kept in
// `*hold` (another descriptor of the same open file) for the rename after.
SystemError TemporaryFile::CloseHolding(File& file, File* hold) {
  if (file.is_open()) {
    const int fd = ::fcntl(static_cast<int>(file.handle()), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) *hold = File(fd, true);
  }
  return file.Close();
}

SystemError TemporaryFile::Complete(unsigned permissions) {
  const SystemError error = file_.SetPermissions(permissions);
  // The flush before the rename (SyncFileSystems) writes the file out from
  // the kernel's own threads; starting that from here would have the caller,
  // which goes on converting, allocate and map the file's blocks itself.
  // A file system that reports write errors only when the file is closed
  // reports them here.
  const SystemError close_error = file_.Close();
  return error ? error : close_error;
}

void TemporaryFile::Discard() {
  // Removed while still held, so that the name removed is this file's.
  if (key_ != 0) {
    const RootedPath path = target_.Parent().Below(name_);
    RemoveBelow(path.root.c_str(), path.relative);
    UnregisterKey(std::exchange(key_, 0));
    name_.clear();
  }
  file_.Close();
}

SystemError RemoveAbandonedTemporaryFiles(const RootedPath& directory, std::size_t* removed) {
  *removed = 0;
  File opened;
  SystemError error =
      OpenFileBelow(directory, FileAccess::kDirectory,
                    directory.relative.empty() ? Links::kFollow : Links::kNotFollowed, &opened);
  if (error) return error;
  const int fd = static_cast<int>(opened.handle());
  std::vector<std::string> names;
  error = TemporaryNamesIn(fd, &names);
  for (const std::string& name : names) {
    if (RemoveIfAbandoned(fd, name)) ++*removed;
  }
  return error;
}

SystemError SyncDirectory(const RootedPath& directory) {
  File file;
  const SystemError error = OpenFileBelow(directory, FileAccess::kDirectory, Links::kFollow, &file);
  if (error) return error;
  const int status = ::fsync(static_cast<int>(file.handle())) == 0 ? 0 : errno;
  // Some file systems cannot sync a directory; the rename itself is done.
  return status == EINVAL || status == EROFS ? SystemError() : ErrnoError(status);
}

SystemError SyncFileSystems(const std::vector<RootedPath>& directories) {
#ifdef __linux__
  std::set<std::uint64_t> done;
  SystemError first_error;
  for (const RootedPath& directory : directories) {
    File file;
    SystemError error = OpenFileBelow(directory, FileAccess::kDirectory, Links::kFollow, &file);
    FileInfo info;
    if (!error) error = file.Info(&info);
    if (!error && done.insert(info.id.device).second &&
        ::syncfs(static_cast<int>(file.handle())) != 0) {
      error = LastError();
    }
    if (error && !first_error) first_error = error;
  }
  return first_error;
#else
  (void)directories;
  ::sync();
  return SystemError();
#endif
}

void InstallTemporaryFileCleanup(std::function<void()> before_exit) {
  static std::once_flag installed;
  std::call_once(installed, [&before_exit] {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal_number : kCleanupSignals) sigaddset(&signals, signal_number);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    try {
      std::thread([signals, before_exit = std::move(before_exit)] {
        int signal_number = 0;
        if (sigwait(&signals, &signal_number) != 0) return;
        if (before_exit) before_exit();
        while (registry_busy.exchange(true)) std::this_thread::yield();
        RemoveAllAndRaise(signal_number);
      }).detach();
    } catch (const std::system_error&) {
      // No thread for the cleanup: a handler does it, between the changes
      // of the registry (see RegistryLock).
      struct sigaction action {};
      action.sa_handler = CleanUpOnSignal;
      sigemptyset(&action.sa_mask);
      for (int signal_number : kCleanupSignals) sigaddset(&action.sa_mask, signal_number);
      action.sa_flags = SA_RESTART;
      for (int signal_number : kCleanupSignals) ::sigaction(signal_number, &action, nullptr);
      pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
  });
}

}  // namespace prg2zarvo
