/*
 * Wraps POSIX descriptors, directories and paths so that a file appears under its final name only
 * once it is complete. A TemporaryFile is created beside its target and filled through a sink on
 * its descriptor. It is then either given to Commit, or closed by Complete and moved by Rename
 * after SyncFileSystems has flushed its file system. Its name stays in a mutex-guarded registry
 * until it is renamed or discarded, so that the thread of InstallTemporaryFileCleanup can unlink
 * what is left when a signal ends the process.
 */
#include "batch/safe_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace prg2zarvo {

namespace {

// mkostemp needs the six X's at the very end of the name and overwrites them in place.
constexpr std::string_view kTemporarySuffix = ".prg2zarvo-tmp-XXXXXX";

// Held for each access to Registry(), which worker threads and the cleanup thread share.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<std::string>& Registry() {
  static std::set<std::string> paths;
  return paths;
}

void Unregister(const std::string& path) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(path);
}

// The descriptor counts as gone even when close fails, so the callers set fd_ to -1 whatever this
// returns.
int CloseKeepingError(int fd) { return close(fd) == 0 ? 0 : errno; }

// write may take fewer bytes than asked: when it takes 60 of 100, the next turn starts 60 bytes on
// with 40 left. On false, errno still holds the cause.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int SyncDirectory(const std::string& directory) {
  const int fd =
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // errno is saved before close, which may overwrite it.
  const int status = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  // Some file systems cannot sync a directory; the rename itself is done.
  return status == EINVAL || status == EROFS ? 0 : status;
}

int SyncFileSystems(const std::vector<std::string>& directories) {
#ifdef __linux__
  std::set<dev_t> done;
  int first_error = 0;
  for (const std::string& directory : directories) {
    const char* path = directory.empty() ? "." : directory.c_str();
    struct stat info;
    if (stat(path, &info) != 0) {
      // A failure does not end the loop: the file systems of the remaining directories are still
      // flushed.
      if (first_error == 0) first_error = errno;
      continue;
    }
    if (!done.insert(info.st_dev).second) continue;
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || syncfs(fd) != 0) {
      if (first_error == 0) first_error = errno;
    }
    if (fd >= 0) close(fd);
  }
  return first_error;
#else
  (void)directories;
  sync();
  return 0;
#endif
}

std::string ErrorText(int error) {
  char buffer[256];
  // This is the GNU strerror_r, whose result may point to a fixed text instead of into `buffer`,
  // so the returned pointer is the one to use.
  return std::string(strerror_r(error, buffer, sizeof buffer));
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // Without this case "/a" would give "", which the callers here take for the current directory.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// After a failed read, `text` keeps the bytes read before it.
int ReadSmallFile(const std::string& path, std::string* text) {
  text->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      close(fd);
      return error;
    }
  }
  close(fd);
  return 0;
}

int MakeDirectories(const std::string& directory) {
  if (directory.empty()) return 0;
  struct stat info;
  if (stat(directory.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  const std::string parent = DirectoryOf(directory);
  // The recursion climbs to the nearest ancestor that exists. DirectoryOf("/") is "/" again, so
  // the comparison keeps it from calling itself forever.
  if (!parent.empty() && parent != directory) {
    const int status = MakeDirectories(parent);
    if (status != 0) return status;
  }
  // Another job may create the same directory at the same moment.
  if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

int ReplaceFileAtomically(const std::string& path, std::string_view content, mode_t mode,
                          Durability durability) {
  TemporaryFile temporary;
  int status = temporary.Create(path);
  if (status != 0) return status;
  FdSink sink(temporary.fd());
  // errno is copied into the result before the destructor of `temporary` closes and unlinks, which
  // may change it.
  if (!sink.Write(content.data(), content.size())) return errno;
  return temporary.Commit(mode, durability);
}

long FdSource::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = read(fd_, buffer, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool FdSink::Write(const char* data, std::size_t size) { return WriteAll(fd_, data, size); }

bool HashingFdSink::Write(const char* data, std::size_t size) {
  // Hashed ahead of the descriptor check, so that a sink without a file gives the same digest as
  // one that writes.
  hash_.Update(data, size);
  if (fd_ < 0) return true;
  if (!WriteAll(fd_, data, size)) return false;
  written_ += size;
#ifdef SYNC_FILE_RANGE_WRITE
  // With an interval of 100 and writes of 60 bytes, nothing starts at 60, bytes 0 to 119 start at
  // 120, and the next range starts at 240.
  if (writeback_interval_ > 0 && written_ - written_back_ >= writeback_interval_) {
    sync_file_range(fd_, static_cast<off_t>(written_back_),
                    static_cast<off_t>(written_ - written_back_), SYNC_FILE_RANGE_WRITE);
    written_back_ = written_;
  }
#endif
  return true;
}

TemporaryFile::~TemporaryFile() { Discard(); }

int TemporaryFile::Create(const std::string& target) {
  target_ = target;
  // Being in the target's directory keeps both names on one file system, which rename requires.
  // "out/a.txt" gives "out/.a.txt" and the suffix.
  std::string pattern = JoinPath(DirectoryOf(target), "." + NameOf(target));
  pattern += kTemporarySuffix;
  std::string buffer = pattern;
  // The name is registered before the file exists, so that a signal arriving
  // in between still finds it.
  {
    // The lock spans both the creation and the insertion, so the cleanup thread cannot run between
    // them and miss the file.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    fd_ = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) return errno;
    path_ = buffer;
    Registry().insert(path_);
  }
  return 0;
}

int TemporaryFile::Complete(mode_t mode) {
  int status = fchmod(fd_, mode) == 0 ? 0 : errno;
#ifdef SYNC_FILE_RANGE_WRITE
  // Only a hint: the bytes start for the disk now, while other files are
  // converted, so that the flush before the rename finds little to wait for.
  if (status == 0) sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  // A file system that reports write errors only when the file is closed
  // reports them here.
  const int close_status = CloseKeepingError(fd_);
  // path_ stays set: the file is still registered, and Discard or the destructor removes it if
  // Rename never comes.
  fd_ = -1;
  return status != 0 ? status : close_status;
}

int TemporaryFile::Rename() {
  int status = fd_ >= 0 ? CloseKeepingError(fd_) : 0;
  fd_ = -1;
  if (status == 0 && rename(path_.c_str(), target_.c_str()) != 0) status = errno;
  if (status != 0) {
    Discard();
    return status;
  }
  // Unregistered only after the rename. A signal in between merely unlinks a name that is already
  // gone.
  Unregister(path_);
  path_.clear();
  return 0;
}

int TemporaryFile::Commit(mode_t mode, Durability durability) {
  int status = fchmod(fd_, mode) == 0 ? 0 : errno;
  // A file system that cannot flush a file (a special one) has nothing to do.
  if (status == 0 && durability == Durability::kSynced && fdatasync(fd_) != 0 && errno != EINVAL &&
      errno != EROFS) {
    status = errno;
  }
  if (status == 0) status = Rename();
  if (status != 0) {
    // After a failed Rename this finds nothing left to do; it is needed when fchmod or the flush
    // failed.
    Discard();
    return status;
  }
  // The target is already replaced here, so an errno from this flush does not mean the old content
  // is still there.
  return durability == Durability::kSynced ? SyncDirectory(DirectoryOf(target_)) : 0;
}

void TemporaryFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!path_.empty()) {
    unlink(path_.c_str());
    Unregister(path_);
    path_.clear();
  }
}

void InstallTemporaryFileCleanup() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Blocked signals stay pending until sigwait takes them, so the cleanup runs as ordinary code
  // that may lock a mutex, which a signal handler could not.
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  std::thread([signals] {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) != 0) return;
    {
      std::lock_guard<std::mutex> lock(RegistryMutex());
      for (const std::string& path : Registry()) unlink(path.c_str());
      Registry().clear();
      // The lock is kept: no temporary file can be created any more.
      signal(signal_number, SIG_DFL);
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, signal_number);
      // raise sends to this very thread, where the signal is still blocked; without unblocking it
      // the process would not die by it.
      pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
      raise(signal_number);
      // Reached only if raise did not end the process; SIGTERM (15) then gives status 143.
      _exit(128 + signal_number);
    }
  }).detach();
}

}  // namespace prg2zarvo
