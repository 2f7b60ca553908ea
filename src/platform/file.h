// Files as the platform has them: an owning handle that reads, writes and
// describes its file, the ways to open one, and what a path names.
#ifndef PRG2ZARVO_PLATFORM_FILE_H_
#define PRG2ZARVO_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/byte_stream.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// Which file a path or a handle reaches: two are the same file exactly when
// their ids are equal, whatever links or names led to it.
struct FileId {
  std::uint64_t device = 0;  // the file system that holds it
  std::uint64_t file = 0;    // the file within that file system

  friend bool operator==(const FileId& a, const FileId& b) {
    return a.device == b.device && a.file == b.file;
  }
  friend bool operator!=(const FileId& a, const FileId& b) { return !(a == b); }
  friend bool operator<(const FileId& a, const FileId& b) {
    return a.device != b.device ? a.device < b.device : a.file < b.file;
  }
};

enum class FileKind {
  kRegular,
  kDirectory,
  kSymbolicLink,  // only where links are not followed
  kPipe,          // a FIFO or a pipe
  kOther,         // a device, a socket
};

struct FileInfo {
  FileKind kind = FileKind::kOther;
  std::uint64_t size = 0;
  FileId id;
  // Read, write and execute for owner, group and others, with the set-user,
  // set-group and sticky bits above them, as POSIX numbers them.
  unsigned permissions = 0;
  // When the contents last changed, and when the contents or the file's
  // own description (permissions, names) last did, in nanoseconds since
  // 1970.
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  // The user who owns it, by the platform's number for users (0 where the
  // platform gives none).
  std::uint32_t owner = 0;
};

// An open file as the code above the platform reads and writes it, whether
// the system's (File) or one a test holds in memory: read and written from
// where it stands, described, and moved in. Read is called once per block,
// never per line.
class DiskFile : public ByteSource, public ByteSink {
 public:
  // Why the last Read or Write that failed did.
  SystemError error() const override = 0;
  virtual SystemError Info(FileInfo* info) const = 0;
  // Where the next Read reads, and moving it.
  virtual SystemError Position(std::uint64_t* offset) const = 0;
  virtual SystemError Seek(std::uint64_t offset) = 0;
  // Starts writing `length` bytes from `offset` to disk without waiting
  // (length 0: all of the file). Only a hint: nothing says when it is done.
  virtual void StartWriteBack(std::uint64_t offset, std::uint64_t length) = 0;
  virtual SystemError SetPermissions(unsigned permissions) = 0;
};

// An open file, pipe or stream. Move-only; closes what it owns when it dies.
// Read and Write retry after interruptions and short counts, so a Write
// returns only when every byte was taken or the system refused one.
class File final : public DiskFile {
 public:
  // A descriptor on POSIX, a HANDLE on Windows.
  using NativeHandle = std::intptr_t;
  static constexpr NativeHandle kNoHandle = -1;

  File() = default;
  // Takes `handle`; it is closed with the File only when `owned` (the
  // standard streams are not).
  File(NativeHandle handle, bool owned) : handle_(handle), owned_(owned) {}
  ~File() override { Close(); }
  File(File&& other) noexcept
      : handle_(std::exchange(other.handle_, kNoHandle)),
        owned_(other.owned_),
        error_(other.error_) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, kNoHandle);
      owned_ = other.owned_;
      error_ = other.error_;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ != kNoHandle; }
  // For the platform's own code.
  NativeHandle handle() const { return handle_; }

  long Read(char* buffer, std::size_t size) override;
  bool Write(const char* data, std::size_t size) override;
  // Why the last Read or Write that failed did.
  SystemError error() const override { return error_; }

  // Reads up to `size` bytes from `offset` on, without moving the position
  // of Read; `*count` is 0 at the end. Safe to call from several threads.
  SystemError ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* count) const;
  SystemError Info(FileInfo* info) const override;
  SystemError Position(std::uint64_t* offset) const override;
  SystemError Seek(std::uint64_t offset) override;
  SystemError SetPermissions(unsigned permissions) override;
  // Waits until the bytes written are on disk. A file that cannot be
  // flushed (on a special file system) counts as flushed.
  SystemError FlushToDisk();
  void StartWriteBack(std::uint64_t offset, std::uint64_t length) override;
  // Closes the file and returns what the system reported on closing. A
  // success says the bytes were handed to the system, not that they are on
  // disk (see FlushToDisk). Closing a File that is not open succeeds.
  SystemError Close();

 private:
  NativeHandle handle_ = kNoHandle;
  bool owned_ = true;
  SystemError error_;
};

enum class FileAccess {
  kRead,
  // Reading, and a FIFO opens at once instead of waiting for a writer.
  kReadWithoutWaiting,
  // Writing from the start: created when absent (0666 less the process's
  // file creation mask), emptied when present.
  kWriteFromStart,
  // Writing in place, neither created nor emptied, and without waiting for
  // a reader of a FIFO: what tells whether a file may be written.
  kWriteInPlace,
  // Writing at the end of an existing file, never created.
  kAppend,
  // A directory, to list it (see ListDirectory) and to open what it holds.
  kDirectory,
  // A directory only to reach what it holds by name (see OpenFileIn): its
  // listing need not be readable.
  kNamesIn,
};

enum class Links { kFollow, kNotFollowed };

// Opens PATH. For reading, PATH may be a directory on some platforms; look
// at Info() where that matters.
SystemError OpenFile(const std::string& path, FileAccess access, File* file);

// Opens PATH without following a symbolic link below its root (one in the
// way fails as kSymbolicLink), and at its end only with `last` kFollow.
// However deep PATH lies, it is reached one directory at a time.
SystemError OpenFileBelow(const RootedPath& path, FileAccess access, Links last, File* file);

// Opens a new file for reading and writing that has no name in DIRECTORY, so
// that it is gone once closed, whatever ends the process. Where the file
// system cannot make one, NAME-XXXXXX is made and its name removed at once.
SystemError OpenUnnamedFile(const std::string& directory, const std::string& name, File* file);

// Where temporary files go: $TMPDIR, else the system's directory for them.
std::string TemporaryDirectory();

// Opens NAME (one component) in `directory` (opened with kDirectory or
// kNamesIn), following a link at it only with `last` kFollow (one that is
// not followed fails as kSymbolicLink).
SystemError OpenFileIn(const File& directory, const std::string& name, FileAccess access,
                       Links last, File* file);

// What PATH names; with kNotFollowed a symbolic link is described itself.
SystemError PathInfo(const std::string& path, Links links, FileInfo* info);
// The same for a path below a root, reached as OpenFileBelow reaches it,
// and for NAME in an open directory, as OpenFileIn reaches it.
SystemError PathInfoBelow(const RootedPath& path, Links last, FileInfo* info);
SystemError PathInfoIn(const File& directory, const std::string& name, Links last, FileInfo* info);

// Writes the whole of `from`, from its start, to `to` where it stands, in
// the system where it can (a file system may share the blocks), else
// through a buffer. The positions of both are left undefined.
SystemError CopyFileContents(File& from, File& to);

// Removes NAME (one component) in `directory` (opened with kDirectory or
// kNamesIn); a link is removed itself, never what it names. A NAME that is
// missing counts as removed.
SystemError RemoveFileIn(const File& directory, const std::string& name);

// Reads the whole file PATH into `text`; kTooLarge when it holds more than
// `limit` bytes.
SystemError ReadSmallFile(const std::string& path, std::size_t limit, std::string* text);

// Reads the whole file PATH into `text`, and what it is into `info`, as
// ReadSmallFile does, but only when it is a regular file: it is opened
// without waiting, so that a FIFO or a device there is refused
// (kNotRegularFile) without ever blocking or being read. A link at PATH is
// followed.
SystemError ReadRegularFile(const std::string& path, std::size_t limit, std::string* text,
                            FileInfo* info);

// Who besides the user running the program, and the administrator, may
// change the file or directory `info` describes.
enum class OtherWriters {
  kNone,
  kOwner,  // another user owns it
  kGroup,  // its group may write it
  kAll,    // every user may write it
};
// On POSIX from its owner (root counts as one's own) and its permission bits;
// on Windows, whose access rules are not permission bits, always kNone.
OtherWriters WhoElseMayWrite(const FileInfo& info);

// Reads a file the program keeps its own state in: PATH must be a regular
// file, reached without following any link (kSymbolicLink) and opened
// without waiting, so that a FIFO or a device in its place is refused
// (kNotRegularFile) and never read; kTooLarge past `limit` bytes.
SystemError ReadStateFile(const RootedPath& path, std::size_t limit, std::string* text);

// The permission bits a file created now gets: 0666 less the process's file
// creation mask. Call it before other threads start: reading the mask on
// POSIX sets it for a moment.
unsigned NewFilePermissions();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_FILE_H_
