// One door to the files of a batch run: its sources opened and read, the
// outputs found and read, staged beside their targets, flushed, looked at
// again, kept a copy of and renamed into place, the state the run keeps
// (the lock of an output directory, the state files and the work history
// read, swept and replaced) and its report files. Behind an interface, so that the rules built on these calls
// run against a disk in memory as well as against the system's. The
// standard streams, and the unnamed files a job keeps a pipe's or a dry
// run's bytes in, stay outside it.
#ifndef PRG2ZARVO_PLATFORM_DISK_H_
#define PRG2ZARVO_PLATFORM_DISK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/staged_file.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// A directory held open by a Disk, so that the names in it are reached
// there however its path changes meanwhile. Each Disk takes only its own.
class DiskFolder {
 public:
  virtual ~DiskFolder() = default;
};

// A lock between runs on a lock file (see platform/file_lock.h), held by a
// Disk: let go when it dies.
class DiskLock {
 public:
  virtual ~DiskLock() = default;
  // What the lock file is (which file: two names of one directory meet in
  // one lock).
  virtual SystemError Info(FileInfo* info) const = 0;
  // Takes the lock; with kDoNotWait kBusy while another run holds it.
  virtual SystemError Take(LockWait wait) = 0;
  // The id of the process that noted itself as holding it; 0 when none can
  // be told. Noting this process, and forgetting it before letting go.
  virtual std::uint64_t Holder() const = 0;
  virtual void NoteHolder() = 0;
  virtual void ForgetHolder() = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;

  // Makes DIRECTORY and its missing parents, none reached through a link
  // below the root (see MakeDirectoriesBelow); the second form opens it too,
  // as OpenFolder does with FileAccess::kNamesIn.
  virtual SystemError MakeDirectories(const RootedPath& directory) = 0;
  virtual SystemError MakeDirectories(const RootedPath& directory,
                                      std::unique_ptr<DiskFolder>* folder) = 0;

  // Opens PATH for reading (`access` FileAccess::kRead, or
  // kReadWithoutWaiting so that a FIFO does not wait for its writer),
  // reached without following a link below its root, and at its end only
  // with `last` kFollow (see OpenFileBelow).
  virtual SystemError OpenToRead(const RootedPath& path, FileAccess access, Links last,
                                 std::unique_ptr<DiskFile>* file) = 0;

  // Opens the lock file PATH, made for its owner alone when absent (see
  // OpenLockFile); the lock is not taken yet.
  virtual SystemError OpenLock(const RootedPath& path, std::unique_ptr<DiskLock>* lock) = 0;

  // What PATH is, reached without following a link below its root or at
  // its end.
  virtual SystemError DescribePath(const RootedPath& path, FileInfo* info) = 0;

  // Reads a file the program keeps its state in (see ReadStateFile).
  virtual SystemError ReadStateFile(const RootedPath& path, std::size_t limit,
                                    std::string* text) = 0;

  // Removes from DIRECTORY the temporary files no process holds (see
  // RemoveAbandonedTemporaryFiles), counting them in `*removed`.
  virtual SystemError RemoveAbandonedTemporaryFiles(const RootedPath& directory,
                                                    std::size_t* removed) = 0;

  // Flushes everything written so far to the file systems that hold
  // `directories` (see SyncFileSystems in platform/temporary_file.h).
  virtual SystemError SyncFileSystems(const std::vector<RootedPath>& directories) = 0;

  // Opens DIRECTORY, reached without following a link below its root or at
  // its end, to reach the names it holds (`access` FileAccess::kNamesIn), or
  // to list them too (kDirectory).
  virtual SystemError OpenFolder(const RootedPath& directory, FileAccess access,
                                 std::unique_ptr<DiskFolder>* folder) = 0;

  // What NAME in `folder` is; a link there is described itself. What a link
  // there reaches.
  virtual SystemError Describe(const DiskFolder& folder, const std::string& name,
                               FileInfo* info) = 0;
  virtual SystemError DescribeReached(const DiskFolder& folder, const std::string& name,
                                      FileInfo* info) = 0;

  // Opens NAME in `folder` for reading, without following a link at it and
  // without waiting for a FIFO's writer.
  virtual SystemError OpenToRead(const DiskFolder& folder, const std::string& name,
                                 std::unique_ptr<DiskFile>* file) = 0;

  // The entries of `folder`, opened for listing, into `entries` (see
  // ListDirectory): on a failure part way the entries read before are kept.
  virtual SystemError List(const DiskFolder& folder, std::vector<DirectoryEntry>* entries) = 0;

  // Removes NAME in `folder` (see RemoveFileIn).
  virtual SystemError RemoveIn(const DiskFolder& folder, const std::string& name) = 0;

  // Writes BYTES to a new staged file for TARGET, made beside it as
  // TemporaryFile makes one, and gives it `permissions`, complete for a
  // rename once its file system was flushed.
  virtual SystemError Stage(const RootedPath& target, std::string_view bytes, unsigned permissions,
                            std::unique_ptr<StagedFile>* file) = 0;

  // Makes a new staged file for TARGET, open to be written and completed by
  // its caller: in `folder`, TARGET's directory as OpenFolder opened it, or
  // with none, reaching that directory from TARGET's root.
  virtual SystemError StartStaging(const RootedPath& target, const DiskFolder* folder,
                                   std::unique_ptr<StagedFile>* file) = 0;

  // Writes the whole of `from`, from its start, to `to` where it stands
  // (see CopyFileContents); both are this Disk's. The positions of both are
  // left undefined.
  virtual SystemError Copy(DiskFile& from, DiskFile& to) = 0;

  // Removes the last name of PATH from its directory, reached as OpenFolder
  // reaches it; a link is removed itself, and a name that is missing counts
  // as removed.
  virtual SystemError Remove(const RootedPath& path) = 0;

  // Gives `file` `permissions`, flushes it to disk, renames it over its
  // target and flushes the target's directory (see TemporaryFile::Commit):
  // for a file replaced alone, not among outputs flushed together. On
  // failure the file is removed.
  virtual SystemError Commit(StagedFile& file, unsigned permissions) = 0;

  // Renames `file` over its target: in the directory it was made in,
  // reached again by its path, or in `folder`, which must be that
  // directory. On failure the file is removed.
  virtual SystemError Rename(StagedFile& file) = 0;
  virtual SystemError Rename(StagedFile& file, const DiskFolder& folder) = 0;

  // Renames `file` to NAME in `folder`, its target's directory, unless
  // something by that name is there already: then `*taken` is set and the
  // file is kept for another name. On any other failure it is removed.
  virtual SystemError RenameToNewName(StagedFile& file, const DiskFolder& folder,
                                      const std::string& name, bool* taken) = 0;
};

// The system's files, through the platform's calls; one for the process,
// safe from any thread. Its staged files are TemporaryFiles.
Disk& SystemDisk();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_DISK_H_
