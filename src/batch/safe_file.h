// POSIX file helpers of the batch front end: descriptors as byte sources and
// sinks, temporary files renamed over their target only when complete, and
// path arithmetic.
#ifndef PRG2ZARVO_BATCH_SAFE_FILE_H_
#define PRG2ZARVO_BATCH_SAFE_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/content_hash.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"

namespace prg2zarvo {

// The text of an errno ("Permission denied"); safe to call from any thread.
std::string ErrorText(int error);

// "DIR/NAME"; NAME alone when DIR is empty.
std::string JoinPath(const std::string& directory, const std::string& name);
// The directory part of PATH ("" when it has none, "/" for a file in /).
std::string DirectoryOf(const std::string& path);
// The last component of PATH.
std::string NameOf(const std::string& path);

// Reads a whole (small) file. Returns 0, or the errno of the failure.
int ReadSmallFile(const std::string& path, std::string* text);

// Creates DIR and its missing parents. Returns 0 or an errno.
int MakeDirectories(const std::string& directory);

// How far a replaced file is flushed to disk before it counts as written.
enum class Durability {
  // Renamed when complete, nothing flushed: a crash of the machine soon
  // after may leave it empty or short (an interrupted or killed run cannot).
  kRenameOnly,
  // Flushed, renamed, and the rename flushed: whole after any crash.
  kSynced,
};

// Writes `content` to PATH through a temporary file renamed over it.
// Returns 0 or an errno.
int ReplaceFileAtomically(const std::string& path, std::string_view content, mode_t mode,
                          Durability durability = Durability::kSynced);

// Flushes the entries of DIRECTORY ("" for the current one) to disk: what
// was renamed into it survives a crash from then on. Returns 0 or an errno;
// a file system that cannot flush a directory counts as done.
int SyncDirectory(const std::string& directory);

// Flushes everything written so far to the file systems that hold
// `directories` (file contents, new names, renames), each file system once
// however many of its directories are named. Returns 0 or the first errno.
int SyncFileSystems(const std::vector<std::string>& directories);

// Reads a descriptor it does not own.
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  long Read(char* buffer, std::size_t size) override;

 private:
  int fd_;
};

// Writes to a descriptor it does not own.
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool Write(const char* data, std::size_t size) override;

 private:
  int fd_;
};

// Writes to a descriptor it does not own (null: -1, bytes are dropped), and
// hashes what it writes.
class HashingFdSink : public ByteSink {
 public:
  explicit HashingFdSink(int fd) : fd_(fd) {}
  bool Write(const char* data, std::size_t size) override;
  std::uint64_t Digest() const { return hash_.Digest(); }

  // Every `interval` bytes, starts writing the bytes before to disk without
  // waiting, so that a large file is mostly there when it is flushed. Only
  // a hint; 0 (the default) never.
  void set_writeback_interval(std::size_t interval) { writeback_interval_ = interval; }

 private:
  int fd_;
  ContentHash hash_;
  std::size_t writeback_interval_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t written_back_ = 0;
};

// A temporary file beside its target, named ".NAME.prg2zarvo-tmp-XXXXXX" so
// that it can never be taken for an output. Removed unless committed, also
// when the process is stopped by SIGINT, SIGTERM or SIGHUP (see
// InstallTemporaryFileCleanup); only SIGKILL can leave one behind.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the temporary file for TARGET. Returns 0 or an errno.
  int Create(const std::string& target);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  const std::string& target() const { return target_; }

  // Gives the complete file `mode`, starts writing it to disk without
  // waiting and closes it, for Rename once its file system was flushed (see
  // SyncFileSystems). Returns 0 or an errno.
  int Complete(mode_t mode);
  // Renames the file over the target. Returns 0 or an errno; on failure the
  // file is removed.
  int Rename();
  // Gives the file `mode`, with kSynced flushes it to disk, renames it over
  // the target and with kSynced flushes the target's directory. Returns 0 or
  // an errno; on failure the file is removed.
  int Commit(mode_t mode, Durability durability = Durability::kSynced);
  // Removes the file.
  void Discard();

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
};

// Starts a thread that, on SIGINT, SIGTERM or SIGHUP, removes every
// TemporaryFile not yet committed and then ends the process by that signal.
// Call once, before any other thread is started: the signals are blocked in
// the calling thread and so in every thread started after.
void InstallTemporaryFileCleanup();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SAFE_FILE_H_
