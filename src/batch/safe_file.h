// POSIX file helpers of the batch front end: descriptors as byte sources and
// sinks, temporary files renamed over their target only when complete, and
// path arithmetic.
#ifndef PRG2ZARVO_BATCH_SAFE_FILE_H_
#define PRG2ZARVO_BATCH_SAFE_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "batch/content_hash.h"
#include "run/line_reader.h"
#include "run/line_writer.h"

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

// Writes `content` to PATH through a temporary file renamed over it.
// Returns 0 or an errno.
int ReplaceFileAtomically(const std::string& path, std::string_view content, mode_t mode);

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

 private:
  int fd_;
  ContentHash hash_;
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

  // Gives the file `mode`, flushes it to disk, renames it over the target and
  // flushes the directory. Returns 0 or an errno; on failure the file is removed.
  int Commit(mode_t mode);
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
