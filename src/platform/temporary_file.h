// Files replaced whole: written under a temporary name beside the target and
// renamed over it only when complete, so that the target is never seen half
// written; and how far such a file is flushed to disk.
#ifndef PRG2ZARVO_PLATFORM_TEMPORARY_FILE_H_
#define PRG2ZARVO_PLATFORM_TEMPORARY_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// How far a replaced file is flushed to disk before it counts as written.
enum class Durability {
  // Renamed when complete, nothing flushed: a crash of the machine soon
  // after may leave it empty or short (an interrupted or killed run cannot).
  kRenameOnly,
  // Flushed, renamed, and the rename flushed: whole after any crash.
  kSynced,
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

  // Creates the temporary file for TARGET.
  SystemError Create(const std::string& target);
  // The file to write, open until Complete, Rename, Commit or Discard.
  File& file() { return file_; }
  const std::string& target() const { return target_; }

  // Gives the complete file `permissions`, starts writing it to disk without
  // waiting and closes it, for Rename once its file system was flushed (see
  // SyncFileSystems).
  SystemError Complete(unsigned permissions);
  // Renames the file over the target; on failure the file is removed.
  SystemError Rename();
  // Gives the file `permissions`, with kSynced flushes it to disk, renames it
  // over the target and with kSynced flushes the target's directory. On
  // failure the file is removed.
  SystemError Commit(unsigned permissions, Durability durability = Durability::kSynced);
  // Removes the file.
  void Discard();

 private:
  std::string target_;
  std::string path_;
  File file_;
};

// Writes `content` to PATH through a temporary file renamed over it.
SystemError ReplaceFileAtomically(const std::string& path, std::string_view content,
                                  unsigned permissions,
                                  Durability durability = Durability::kSynced);

// Flushes the entries of DIRECTORY ("" for the current one) to disk: what
// was renamed into it survives a crash from then on. A file system that
// cannot flush a directory counts as done.
SystemError SyncDirectory(const std::string& directory);

// Flushes everything written so far to the file systems that hold
// `directories` (file contents, new names, renames), each file system once
// however many of its directories are named. Returns the first failure.
SystemError SyncFileSystems(const std::vector<std::string>& directories);

// Starts a thread that, on SIGINT, SIGTERM or SIGHUP, removes every
// TemporaryFile not yet committed and then ends the process by that signal.
// Call once, before any other thread is started: the signals are blocked in
// the calling thread and so in every thread started after.
void InstallTemporaryFileCleanup();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_TEMPORARY_FILE_H_
