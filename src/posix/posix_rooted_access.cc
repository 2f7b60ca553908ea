// Paths below a root reached never through a symbolic link: in one openat2
// call where the kernel has it, one directory at a time with openat
// otherwise; directories listed through their descriptors; locks.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "posix/posix_io.h"

namespace prg2zarvo {

namespace {

constexpr int kLookUp = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Copies one component into `buffer` as a C string; false (ENAMETOOLONG)
// when it is longer than a name can be.
bool CopyName(std::string_view name, char (&buffer)[NAME_MAX + 1]) {
  if (name.size() > NAME_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  return true;
}

// Why NAME in `directory` could not be opened as a directory (or, with
// O_NOFOLLOW, at all), from the errno the open left: a symbolic link is
// told apart from the rest.
SystemError WhyNotOpened(int directory, const char* name) {
  const int error = errno;
  if (error == ELOOP || error == ENOTDIR || error == EMLINK) {
    struct stat st;
    if (::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return SystemError(ErrorKind::kSymbolicLink);
    }
  }
  return ErrnoError(error);
}

// Opens `relative` in the directory `directory` with `flags`, following no
// symbolic link on the way or at its end and never leaving `directory`, in
// one call where the kernel has one for it (openat2); -1 with errno ENOSYS
// where it has not, where the path is too long for one call, or where the
// call cannot tell what stood in the way.
int OpenWithoutLinks(int directory, std::string_view relative, int flags, mode_t mode) {
#ifdef SYS_openat2
  if (relative.size() < PATH_MAX) {
    char path[PATH_MAX];
    std::memcpy(path, relative.data(), relative.size());
    path[relative.size()] = '\0';
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, directory, path, &how, sizeof how);
    // Refused by a filter of system calls, or unknown flags of an older
    // kernel: as if it had none. A component that is not a directory may
    // be a link or a file; one at a time tells which.
    if (fd < 0 && (errno == EPERM || errno == EINVAL || errno == E2BIG || errno == ENOTDIR)) {
      errno = ENOSYS;
    }
    return static_cast<int>(fd);
  }
#else
  (void)directory;
  (void)flags;
  (void)mode;
#endif
  (void)relative;
  errno = ENOSYS;
  return -1;
}

// What a failed OpenWithoutLinks left in errno, as an error.
SystemError WhyNotOpenedWithoutLinks() {
  // ELOOP: a link on the way; EXDEV: a way out of the directory.
  return errno == ELOOP || errno == EXDEV ? SystemError(ErrorKind::kSymbolicLink) : LastError();
}

// Opens the root, then each directory of `relative` below it without
// following a link, up to the last component (`to_last`: that one too).
// Returns a descriptor for looking names up in the directory reached, and
// points `*last` at the component left (empty with `to_last`); -1 with
// `*error` set. Allocates nothing, so that a signal handler may use it.
int Walk(const char* root, std::string_view relative, bool to_last, std::string_view* last,
         SystemError* error) {
  int directory = ::open(*root != '\0' ? root : ".", kLookUp);
  if (directory < 0) {
    *error = LastError();
    return -1;
  }
  std::string_view walked = relative;
  *last = std::string_view();
  if (!to_last) {
    const std::size_t slash = relative.rfind('/');
    walked = slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
    *last = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  }
  if (walked.empty()) return directory;
  const int reached = OpenWithoutLinks(directory, walked, kLookUp, 0);
  if (reached >= 0 || errno != ENOSYS) {
    if (reached < 0) *error = WhyNotOpenedWithoutLinks();
    ::close(directory);
    return reached;
  }
  std::size_t start = 0;
  while (start < walked.size()) {
    std::size_t slash = walked.find('/', start);
    if (slash == std::string_view::npos) slash = walked.size();
    if (slash > start) {
      char name[NAME_MAX + 1];
      int next = -1;
      if (CopyName(walked.substr(start, slash - start), name)) {
        next = ::openat(directory, name, kLookUp | O_NOFOLLOW);
      }
      if (next < 0) {
        *error = errno == ENAMETOOLONG ? LastError() : WhyNotOpened(directory, name);
        ::close(directory);
        return -1;
      }
      ::close(directory);
      directory = next;
    }
    start = slash + 1;
  }
  return directory;
}

int Walk(const RootedPath& path, bool to_last, std::string_view* last, SystemError* error) {
  return Walk(path.root.c_str(), path.relative, to_last, last, error);
}

// Opens the last component of `path` from the directory that holds it,
// with `flags`; -1 with `*error` set.
int OpenLast(const RootedPath& path, int flags, mode_t mode, SystemError* error) {
  if (path.relative.empty()) {
    // The root is reached as a person named it, through links too.
    const int fd = ::open(path.root.empty() ? "." : path.root.c_str(), flags & ~O_NOFOLLOW, mode);
    if (fd < 0) *error = LastError();
    return fd;
  }
  if ((flags & O_NOFOLLOW) != 0) {
    // No link anywhere below the root: one call, where the kernel has it.
    const int root = ::open(path.root.empty() ? "." : path.root.c_str(), kLookUp);
    if (root < 0) {
      *error = LastError();
      return -1;
    }
    const int fd = OpenWithoutLinks(root, path.relative, flags, mode);
    const int open_errno = errno;
    ::close(root);
    if (fd >= 0) return fd;
    errno = open_errno;
    if (errno != ENOSYS) {
      *error = WhyNotOpenedWithoutLinks();
      return -1;
    }
  }
  std::string_view last;
  const int directory = Walk(path, false, &last, error);
  if (directory < 0) return -1;
  char name[NAME_MAX + 1];
  int fd = -1;
  if (!CopyName(last, name)) {
    *error = LastError();
  } else if ((fd = ::openat(directory, name, flags, mode)) < 0) {
    *error = (flags & O_NOFOLLOW) != 0 ? WhyNotOpened(directory, name) : LastError();
  }
  ::close(directory);
  return fd;
}

}  // namespace

int OpenDirectoryBelow(const RootedPath& directory, SystemError* error) {
  std::string_view last;
  return Walk(directory, true, &last, error);
}

int RemoveBelow(const char* root, std::string_view relative) {
  std::string_view last;
  SystemError error;
  const int directory = Walk(root, relative, false, &last, &error);
  if (directory < 0) return -1;
  char name[NAME_MAX + 1];
  const int status = CopyName(last, name) ? ::unlinkat(directory, name, 0) : -1;
  ::close(directory);
  return status;
}

SystemError OpenFileBelow(const RootedPath& path, FileAccess access, Links last, File* file) {
  const int flags = OpenFlags(access) | (last == Links::kNotFollowed ? O_NOFOLLOW : 0);
  SystemError error;
  const int fd = OpenLast(path, flags, 0666, &error);
  if (fd < 0) return error;
  *file = File(fd, true);
  return SystemError();
}

SystemError PathInfoBelow(const RootedPath& path, Links last, FileInfo* info) {
  if (path.relative.empty()) return PathInfo(path.Whole(), Links::kFollow, info);
  std::string_view name_part;
  SystemError error;
  const int directory = Walk(path, false, &name_part, &error);
  if (directory < 0) return error;
  char name[NAME_MAX + 1];
  struct stat st;
  if (!CopyName(name_part, name) ||
      ::fstatat(directory, name, &st, last == Links::kNotFollowed ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    error = LastError();
  } else {
    *info = InfoOf(st);
  }
  ::close(directory);
  return error;
}

SystemError OpenFileIn(const File& directory, const std::string& name, FileAccess access,
                       Links last, File* file) {
  const int fd = static_cast<int>(directory.handle());
  const int flags = OpenFlags(access) | (last == Links::kNotFollowed ? O_NOFOLLOW : 0);
  const int opened = ::openat(fd, name.c_str(), flags, 0666);
  if (opened < 0) return last == Links::kNotFollowed ? WhyNotOpened(fd, name.c_str()) : LastError();
  *file = File(opened, true);
  return SystemError();
}

SystemError PathInfoIn(const File& directory, const std::string& name, Links last, FileInfo* info) {
  struct stat st;
  if (::fstatat(static_cast<int>(directory.handle()), name.c_str(), &st,
                last == Links::kNotFollowed ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return LastError();
  }
  *info = InfoOf(st);
  return SystemError();
}

SystemError RemoveFileIn(const File& directory, const std::string& name) {
  if (::unlinkat(static_cast<int>(directory.handle()), name.c_str(), 0) == 0 || errno == ENOENT) {
    return SystemError();
  }
  return LastError();
}

SystemError ListDirectory(const File& directory, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  const int fd = static_cast<int>(directory.handle());
  const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return LastError();
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    const SystemError error = LastError();
    ::close(listed);
    return error;
  }
  ::rewinddir(dir);
  errno = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
      entries->push_back({name, {}, {}});
    }
  }
  const SystemError read_error = ErrnoError(errno);
  ::closedir(dir);
  for (DirectoryEntry& entry : *entries) {
    struct stat st;
    if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.info = InfoOf(st);
    } else {
      entry.error = LastError();
    }
  }
  return read_error;
}

SystemError MakeDirectoriesBelow(const RootedPath& directory, File* made) {
  SystemError error = MakeDirectories(directory.root);
  if (error) return error;
  int current = ::open(directory.root.empty() ? "." : directory.root.c_str(), kLookUp);
  if (current < 0) return LastError();
  const std::string_view relative = directory.relative;
  // Mostly the directories are there already: one call finds them.
  const int existing = relative.empty() ? -1 : OpenWithoutLinks(current, relative, kLookUp, 0);
  if (existing >= 0) {
    ::close(current);
    current = existing;
  }
  const std::size_t made_to = existing >= 0 ? relative.size() : 0;
  std::size_t start = made_to;
  while (start < relative.size()) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    if (slash > start) {
      char name[NAME_MAX + 1];
      if (!CopyName(relative.substr(start, slash - start), name)) {
        error = LastError();
        break;
      }
      int next = ::openat(current, name, kLookUp | O_NOFOLLOW);
      // Another job may create the same directory at the same moment.
      if (next < 0 && errno == ENOENT && (::mkdirat(current, name, 0777) == 0 || errno == EEXIST)) {
        next = ::openat(current, name, kLookUp | O_NOFOLLOW);
      }
      if (next < 0) {
        error = WhyNotOpened(current, name);
        break;
      }
      ::close(current);
      current = next;
    }
    start = slash + 1;
  }
  if (!error && made != nullptr) {
    *made = File(current, true);
  } else {
    ::close(current);
  }
  return error;
}

SystemError OpenLockFile(const RootedPath& path, File* file) {
  SystemError error;
  constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = OpenLast(path, O_RDWR | kFlags, 0600, &error);
  // A lock file of another owner's may be open to this process for reading
  // only, which is all a lock needs.
  if (fd < 0 && error.kind() == ErrorKind::kAccessDenied) {
    error = SystemError();
    fd = OpenLast(path, O_RDONLY | kFlags, 0600, &error);
  }
  if (fd < 0) return error;
  *file = File(fd, true);
  FileInfo info;
  error = file->Info(&info);
  if (!error && info.kind != FileKind::kRegular) error = SystemError(ErrorKind::kNotRegularFile);
  if (error) {
    file->Close();
    return error;
  }
  struct stat status;
  if ((info.permissions & 077) != 0 && ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid()) {
    ::fchmod(fd, 0600);
  }
  return SystemError();
}

void NoteLockHolder(File& file) {
  const int fd = static_cast<int>(file.handle());
  const std::string id = std::to_string(static_cast<unsigned long long>(::getpid())) + "\n";
  if (::ftruncate(fd, 0) != 0) return;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, id.data(), id.size(), 0);
}

void ForgetLockHolder(File& file) {
  [[maybe_unused]] const int truncated = ::ftruncate(static_cast<int>(file.handle()), 0);
}

std::uint64_t LockHolder(const File& file) {
  char text[24];
  const ssize_t n = ::pread(static_cast<int>(file.handle()), text, sizeof text, 0);
  std::uint64_t id = 0;
  ssize_t i = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9' && i < 19; ++i) id = id * 10 + (text[i] - '0');
  // A holder that is still writing it, or a file that holds something else.
  if (i == 0 || i >= n || text[i] != '\n') return 0;
  return id;
}

SystemError LockFile(const File& file, LockWait wait) {
  const int operation = LOCK_EX | (wait == LockWait::kDoNotWait ? LOCK_NB : 0);
  for (;;) {
    if (::flock(static_cast<int>(file.handle()), operation) == 0) return SystemError();
    if (errno != EINTR) return LastError();
  }
}

}  // namespace prg2zarvo
