// Files replaced whole: written under a temporary name beside the target and
// renamed over it only when complete, so that the target is never seen half
// written; and how far such a file is flushed to disk.
#ifndef PRG2ZARVO_PLATFORM_TEMPORARY_FILE_H_
#define PRG2ZARVO_PLATFORM_TEMPORARY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/staged_file.h"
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

// What a TemporaryFile is named: the prefix and that many characters from
// [0-9A-Za-z].
inline constexpr std::string_view kTemporaryFilePrefix = ".prg2zarvo-tmp-";
inline constexpr std::size_t kTemporaryFileRandomCharacters = 6;

// A new name of that form, different in every call of the process
// `process_id` and, through it, from the names other processes make.
std::string NewTemporaryFileName(std::uint64_t process_id);

inline bool IsTemporaryFileName(std::string_view name) {
  if (name.size() != kTemporaryFilePrefix.size() + kTemporaryFileRandomCharacters ||
      name.substr(0, kTemporaryFilePrefix.size()) != kTemporaryFilePrefix) {
    return false;
  }
  for (const char c : name.substr(kTemporaryFilePrefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// A temporary file beside its target, named ".prg2zarvo-tmp-" and six
// random characters whatever the target is called, so that it can never be
// taken for an output and fits wherever the target's name fits. The target
// is reached as OpenFileBelow reaches a path: the temporary file and the
// rename never go through a symbolic link below the target's root, and a
// link in the target's place is replaced, not written through. Removed
// unless committed, also when the process is stopped by SIGINT, SIGTERM or
// SIGHUP (see InstallTemporaryFileCleanup); only SIGKILL, a crash or a stop
// of the machine can leave one behind. The process holds an exclusive lock
// on the file from Create while the file is open, and through Rename, so
// that RemoveAbandonedTemporaryFiles tells a file in use from one left
// behind.
class TemporaryFile final : public StagedFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() override;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the temporary file for TARGET.
  SystemError Create(const RootedPath& target);
  // The same for a path a person named: its directory is the root.
  SystemError Create(const std::string& target) { return Create(SplitAtName(target)); }
  // The same in `directory`, TARGET's directory as the caller opened it
  // (FileAccess::kDirectory), which saves reaching it again.
  SystemError Create(const RootedPath& target, const File& directory);
  // The file to write, open until Complete, Rename, Commit or Discard.
  File& file() override { return file_; }
  const RootedPath& target() const override { return target_; }

  // Gives the complete file `permissions` and closes it, for Rename once its
  // file system was flushed (see SyncFileSystems). Closed, the file is no
  // longer held: complete only files in a directory that nothing sweeps
  // until the rename, as the batch front end's under its state lock.
  SystemError Complete(unsigned permissions) override;
  // Renames the file over the target, in the directory it was made in; on
  // failure the file is removed.
  SystemError Rename();
  // The same in `directory`, the target's directory as the caller opened
  // it; fails when that is not the directory the file was made in.
  SystemError Rename(const File& directory);
  // Renames the file to NAME in `directory`, the target's directory as the
  // caller opened it, unless something by that name is there already: then
  // `*taken` is set and the file is kept (closed, and no longer held as
  // Complete says), for another name. On any other failure the file is
  // removed. For a copy kept beside the target, which must never replace an
  // earlier one.
  SystemError RenameToNewName(const File& directory, const std::string& name, bool* taken);
  // Gives the file `permissions`, with kSynced flushes it to disk, renames it
  // over the target and with kSynced flushes the target's directory. On
  // failure the file is removed.
  SystemError Commit(unsigned permissions, Durability durability = Durability::kSynced);
  // Removes the file.
  void Discard() override;

 private:
  // The target's directory as the platform reaches it, and the calls made
  // in it (see temporary_file_place.h).
  class Place;
  class SystemPlace;  // each platform's own
  // What each platform does its own way: its Place for TARGET's directory
  // reached below the root, or for the caller's open `directory`; this
  // process's id; the registry of files to remove when a signal stops the
  // process; closing `file` while another handle of it keeps its lock in
  // `*hold`.
  static SystemError OpenPlace(const RootedPath& target, std::unique_ptr<Place>* place);
  static SystemError UsePlace(const File& directory, std::unique_ptr<Place>* place);
  static std::uint64_t ProcessId();
  static void Unregister(std::uint64_t key);
  static SystemError CloseHolding(File& file, File* hold);
  // The work of Create and of the renames in `place`, the same on every
  // platform; the renames rename only when `error` is none (`place` may be
  // null then).
  SystemError CreateIn(const RootedPath& target, const Place& place);
  SystemError RenameIn(SystemError error, const Place* place);
  SystemError RenameToNewNameIn(SystemError error, const Place* place, const std::string& name,
                                bool* taken);
  // Forgets the file once it has its final name.
  void Renamed();

  RootedPath target_;
  std::string name_;  // the temporary file's name in the target's directory
  FileId directory_;  // that directory, as it was when the file was made
  File file_;
  std::uint64_t key_ = 0;  // in the registry of files to remove; 0: none
};

// Removes from DIRECTORY the temporary files that no process holds: each
// regular file named as TemporaryFile names them whose lock can be taken at
// once, and that still bears that name once it is taken. A file some live
// process holds, a link named like a temporary file and every other name
// are left alone. DIRECTORY is reached as OpenFileBelow reaches it, and no
// link in it is followed. `*removed` counts the files removed; the error is
// the failure to reach or list DIRECTORY, a file that cannot be removed
// being left as it is.
SystemError RemoveAbandonedTemporaryFiles(const RootedPath& directory, std::size_t* removed);

// Writes `content` to PATH through a temporary file renamed over it.
SystemError ReplaceFileAtomically(const RootedPath& path, std::string_view content,
                                  unsigned permissions,
                                  Durability durability = Durability::kSynced);
inline SystemError ReplaceFileAtomically(const std::string& path, std::string_view content,
                                         unsigned permissions,
                                         Durability durability = Durability::kSynced) {
  return ReplaceFileAtomically(SplitAtName(path), content, permissions, durability);
}

// Flushes the entries of DIRECTORY to disk: what was renamed into it
// survives a crash from then on. A file system that cannot flush a
// directory counts as done.
SystemError SyncDirectory(const RootedPath& directory);

// Flushes everything written so far to the file systems that hold
// `directories` (file contents, new names, renames), each file system once
// however many of its directories are named. Returns the first failure.
SystemError SyncFileSystems(const std::vector<RootedPath>& directories);

// Starts a thread that, on SIGINT, SIGTERM or SIGHUP, runs `before_exit`
// (when given), then removes every TemporaryFile not yet committed and ends
// the process by that signal. Where no thread can be started, a signal
// handler removes the temporary files instead (and `before_exit` is not
// run). Call before any other thread is started: the signals are blocked in
// the calling thread and so in every thread started after. Later calls do
// nothing.
void InstallTemporaryFileCleanup(std::function<void()> before_exit = nullptr);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_TEMPORARY_FILE_H_
