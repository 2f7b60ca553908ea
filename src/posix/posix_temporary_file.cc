// Temporary files, atomic replacement and durability over POSIX calls, and
// the removal of temporary files when a signal stops the process.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "platform/paths.h"
#include "platform/temporary_file.h"
#include "posix/posix_io.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kTemporarySuffix = ".prg2zarvo-tmp-XXXXXX";

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// The temporary files not yet committed or discarded.
std::set<std::string>& Registry() {
  static std::set<std::string> paths;
  return paths;
}

void Unregister(const std::string& path) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(path);
}

}  // namespace

TemporaryFile::~TemporaryFile() { Discard(); }

SystemError TemporaryFile::Create(const std::string& target) {
  target_ = target;
  std::string name = JoinPath(DirectoryOf(target), "." + NameOf(target));
  name += kTemporarySuffix;
  // The name is registered before the file exists, so that a signal arriving
  // in between still finds it.
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return LastError();
  file_ = File(fd, true);
  path_ = name;
  Registry().insert(path_);
  return SystemError();
}

SystemError TemporaryFile::Complete(unsigned permissions) {
  SystemError error = file_.SetPermissions(permissions);
  // The bytes start for the disk now, while other files are converted, so
  // that the flush before the rename finds little to wait for.
  if (!error) file_.StartWriteBack(0, 0);
  // A file system that reports write errors only when the file is closed
  // reports them here.
  const SystemError close_error = file_.Close();
  return error ? error : close_error;
}

SystemError TemporaryFile::Rename() {
  SystemError error = file_.Close();
  if (!error && ::rename(path_.c_str(), target_.c_str()) != 0) error = LastError();
  if (error) {
    Discard();
    return error;
  }
  Unregister(path_);
  path_.clear();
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
  return durability == Durability::kSynced ? SyncDirectory(DirectoryOf(target_)) : SystemError();
}

void TemporaryFile::Discard() {
  file_.Close();
  if (!path_.empty()) {
    ::unlink(path_.c_str());
    Unregister(path_);
    path_.clear();
  }
}

SystemError ReplaceFileAtomically(const std::string& path, std::string_view content,
                                  unsigned permissions, Durability durability) {
  TemporaryFile temporary;
  const SystemError error = temporary.Create(path);
  if (error) return error;
  if (!temporary.file().Write(content.data(), content.size())) return temporary.file().error();
  return temporary.Commit(permissions, durability);
}

SystemError SyncDirectory(const std::string& directory) {
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  const int status = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a directory; the rename itself is done.
  return status == EINVAL || status == EROFS ? SystemError() : ErrnoError(status);
}

SystemError SyncFileSystems(const std::vector<std::string>& directories) {
#ifdef __linux__
  std::set<dev_t> done;
  SystemError first_error;
  for (const std::string& directory : directories) {
    const char* path = directory.empty() ? "." : directory.c_str();
    struct stat info;
    if (::stat(path, &info) != 0) {
      if (!first_error) first_error = LastError();
      continue;
    }
    if (!done.insert(info.st_dev).second) continue;
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
      if (!first_error) first_error = LastError();
    }
    if (fd >= 0) ::close(fd);
  }
  return first_error;
#else
  (void)directories;
  ::sync();
  return SystemError();
#endif
}

void InstallTemporaryFileCleanup() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  std::thread([signals] {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) != 0) return;
    {
      std::lock_guard<std::mutex> lock(RegistryMutex());
      for (const std::string& path : Registry()) ::unlink(path.c_str());
      Registry().clear();
      // The lock is kept: no temporary file can be created any more.
      ::signal(signal_number, SIG_DFL);
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, signal_number);
      pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
      ::raise(signal_number);
      ::_exit(128 + signal_number);
    }
  }).detach();
}

}  // namespace prg2zarvo
