// One door to the files of the batch run's commit: the calls that flush
// the staged outputs, look again at what they replace, keep an edited
// output's copy and rename them into place, behind an interface, so that
// the rules built on them run against a disk in memory as well as against
// the system's.
#ifndef PRG2ZARVO_PLATFORM_DISK_H_
#define PRG2ZARVO_PLATFORM_DISK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/directory.h"
#include "platform/file.h"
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

class Disk {
 public:
  virtual ~Disk() = default;

  // Flushes everything written so far to the file systems that hold
  // `directories` (see SyncFileSystems in platform/temporary_file.h).
  virtual SystemError SyncFileSystems(const std::vector<RootedPath>& directories) = 0;

  // Opens DIRECTORY, reached without following a link below its root or at
  // its end, to reach the names it holds (FileAccess::kNamesIn).
  virtual SystemError OpenFolder(const RootedPath& directory,
                                 std::unique_ptr<DiskFolder>* folder) = 0;

  // What NAME in `folder` is; a link there is described itself.
  virtual SystemError Describe(const DiskFolder& folder, const std::string& name,
                               FileInfo* info) = 0;

  // Opens NAME in `folder` for reading, without following a link at it and
  // without waiting for a FIFO's writer.
  virtual SystemError OpenToRead(const DiskFolder& folder, const std::string& name,
                                 std::unique_ptr<ByteSource>* file) = 0;

  // The entries of DIRECTORY, reached as OpenFolder reaches it, into
  // `entries`. The error is the failure to open it: a listing that fails
  // part way keeps the entries read before.
  virtual SystemError List(const RootedPath& directory, std::vector<DirectoryEntry>* entries) = 0;

  // Writes BYTES to a new staged file for TARGET, made beside it as
  // TemporaryFile makes one, and gives it `permissions`, complete for a
  // rename once its file system was flushed.
  virtual SystemError Stage(const RootedPath& target, std::string_view bytes,
                            unsigned permissions, std::unique_ptr<StagedFile>* file) = 0;

  // Removes the last name of PATH from its directory, reached as OpenFolder
  // reaches it; a link is removed itself, and a name that is missing counts
  // as removed.
  virtual SystemError Remove(const RootedPath& path) = 0;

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
