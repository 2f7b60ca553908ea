// Files over POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/file.h"
#include "posix/posix_io.h"

namespace prg2zarvo {

namespace {

// Implements files on POSIX descriptors: opening, reading, writing, copying, syncing and
// describing them, plus a few questions about paths and permissions. The open functions hand a raw
// descriptor to an owning File, whose methods turn its handle back into an int for each system
// call. Sequential Read and Write record a failure in the File's own error field, while the other
// operations return theirs as a value. Descriptions by descriptor and by path both go through one
// conversion from stat, so they agree on kind, identity and times.
int Fd(File::NativeHandle handle) { return static_cast<int>(handle); }

}  // namespace

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = FileKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = FileKind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = FileKind::kSymbolicLink;
  } else if (S_ISFIFO(st.st_mode)) {
    info.kind = FileKind::kPipe;
  } else {
    info.kind = FileKind::kOther;
  }
  info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  info.id.device = static_cast<std::uint64_t>(st.st_dev);
  info.id.file = static_cast<std::uint64_t>(st.st_ino);
  // Drops the file type and keeps the permission bits with setuid, setgid and sticky: a mode of
  // 0100644 becomes 0644.
  info.permissions = static_cast<unsigned>(st.st_mode & 07777);
  // One count of nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
  info.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  return info;
}

int OpenFlags(FileAccess access) {
  switch (access) {
    case FileAccess::kRead:
      return O_RDONLY | O_CLOEXEC;
    case FileAccess::kReadWithoutWaiting:
      // O_NONBLOCK lets the open of a pipe return at once instead of waiting for a writer.
      return O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    case FileAccess::kWriteFromStart:
      return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    case FileAccess::kWriteInPlace:
      // With neither O_CREAT nor O_TRUNC, the file must exist already and keeps its bytes until
      // they are overwritten.
      return O_WRONLY | O_NONBLOCK | O_CLOEXEC;
    case FileAccess::kAppend:
      return O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    case FileAccess::kDirectory:
      return O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    case FileAccess::kNamesIn:
      // O_PATH serves for looking names up only, so the directory itself need not be readable.
      return O_PATH | O_DIRECTORY | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

long File::Read(char* buffer, std::size_t size) {
  const long n = ReadSome(Fd(handle_), buffer, size);
  if (n < 0) error_ = LastError();
  return n;
}

bool File::Write(const char* data, std::size_t size) {
  if (WriteAll(Fd(handle_), data, size)) return true;
  error_ = LastError();
  return false;
}

// Leaves the descriptor's position alone and returns the error rather than storing it; the count
// is 0 both at the end and on failure.
SystemError File::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                         std::size_t* count) const {
  const long n = ReadSomeAt(Fd(handle_), buffer, size, offset);
  *count = n > 0 ? static_cast<std::size_t>(n) : 0;
  return n < 0 ? LastError() : SystemError();
}

SystemError CopyFileContents(File& from, File& to) {
  const int in = Fd(from.handle());
  const int out = Fd(to.handle());
#ifdef __linux__
  // The source is read at this explicit offset, so its own position stays put, while the null
  // output offset makes the target's position advance. If the kernel gives up after 3 MiB, the
  // offset is 3 MiB and the buffer loop resumes there.
  loff_t offset = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(in, &offset, out, nullptr, std::size_t{1} << 30, 0);
    if (n == 0) return SystemError();
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // Not between these files or file systems: the buffer copies the rest.
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      return LastError();
    }
    break;
  }
  std::uint64_t done = static_cast<std::uint64_t>(offset);
#else
  std::uint64_t done = 0;
#endif
  // Moves nothing, but a target without a position, such as a pipe, fails here before the buffer
  // loop writes to it.
  if (::lseek(out, 0, SEEK_CUR) < 0) return LastError();
  constexpr std::size_t kBuffer = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  for (;;) {
    const long n = ReadSomeAt(in, buffer.get(), kBuffer, done);
    if (n < 0) return LastError();
    if (n == 0) return SystemError();
    if (!WriteAll(out, buffer.get(), static_cast<std::size_t>(n))) return LastError();
    done += static_cast<std::uint64_t>(n);
  }
}

SystemError File::Info(FileInfo* info) const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) return LastError();
  *info = InfoOf(st);
  return SystemError();
}

SystemError File::Position(std::uint64_t* offset) const {
  const off_t at = ::lseek(Fd(handle_), 0, SEEK_CUR);
  if (at < 0) return LastError();
  *offset = static_cast<std::uint64_t>(at);
  return SystemError();
}

SystemError File::Seek(std::uint64_t offset) {
  if (::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) return LastError();
  return SystemError();
}

SystemError File::SetPermissions(unsigned permissions) {
  if (::fchmod(Fd(handle_), static_cast<mode_t>(permissions)) != 0) return LastError();
  return SystemError();
}

SystemError File::FlushToDisk() {
  // EINVAL and EROFS mean the descriptor cannot be synced at all, which counts as success.
  if (::fdatasync(Fd(handle_)) == 0 || errno == EINVAL || errno == EROFS) return SystemError();
  return LastError();
}

void File::StartWriteBack(std::uint64_t offset, std::uint64_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(Fd(handle_), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)length;
#endif
}

SystemError File::Close() {
  if (handle_ == kNoHandle) return SystemError();
  // The handle is cleared before closing, so a second Close does nothing even if this one fails; a
  // descriptor not owned is merely forgotten.
  const int fd = Fd(std::exchange(handle_, kNoHandle));
  if (!owned_) return SystemError();
  // The descriptor is gone also when close is interrupted.
  if (::close(fd) == 0 || errno == EINTR) return SystemError();
  return LastError();
}

SystemError OpenFile(const std::string& path, FileAccess access, File* file) {
  // The mode matters only when the flags create the file, and the umask then reduces it.
  const int fd = ::open(path.c_str(), OpenFlags(access), 0666);
  if (fd < 0) return LastError();
  *file = File(fd, true);
  return SystemError();
}

SystemError OpenUnnamedFile(const std::string& directory, const std::string& name, File* file) {
#ifdef O_TMPFILE
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    *file = File(fd, true);
    return SystemError();
  }
  // Not every file system has unnamed files: make one and unlink it.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return LastError();
#endif
  // mkostemp overwrites the six X's in place, so the string afterwards holds the real name for
  // unlink. The open descriptor keeps the nameless file alive.
  std::string pattern = directory + "/" + name + "-XXXXXX";
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) return LastError();
  ::unlink(pattern.c_str());
  *file = File(named, true);
  return SystemError();
}

std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

SystemError PathInfo(const std::string& path, Links links, FileInfo* info) {
  struct stat st;
  const int status =
      links == Links::kFollow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (status != 0) return LastError();
  *info = InfoOf(st);
  return SystemError();
}

SystemError ReadSmallFile(const std::string& path, std::size_t limit, std::string* text) {
  text->clear();
  File file;
  const SystemError error = OpenFile(path, FileAccess::kRead, &file);
  if (error) return error;
  return ReadAll(file, limit, text);
}

// The owner is tested first, since an owner can grant himself write permission whatever the bits
// say; root and the current user pass. The wider group wins after that: 0666 gives kAll, 0664
// gives kGroup.
OtherWriters WhoElseMayWrite(const FileInfo& info) {
  if (info.owner != 0 && info.owner != static_cast<std::uint32_t>(::geteuid())) {
    return OtherWriters::kOwner;
  }
  if ((info.permissions & S_IWOTH) != 0) return OtherWriters::kAll;
  if ((info.permissions & S_IWGRP) != 0) return OtherWriters::kGroup;
  return OtherWriters::kNone;
}

unsigned NewFilePermissions() {
  // The mask can be read only by setting it, so the second call puts it back. A mask of 022 yields
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~static_cast<unsigned>(mask);
}

}  // namespace prg2zarvo
