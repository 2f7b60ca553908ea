/*
 * Implements the Disk interface on the real file system by handing each call to the platform's
 * file, lock and temporary file functions. Folders, locks and staged files go out as interface
 * pointers and come back as arguments, where they are cast to the concrete types made here. A new
 * file goes through two stages: Stage or StartStaging creates a temporary file for a target, then
 * Commit or one of the renames finishes it. Failures are returned as a SystemError, which tests
 * true when something went wrong.
 */
#include "platform/disk.h"

#include <utility>

#include "platform/file_lock.h"
#include "platform/temporary_file.h"

namespace prg2zarvo {

namespace {

// Keeps a directory open, so that later calls can work on names in it without resolving its path
// again.
class SystemFolder final : public DiskFolder {
 public:
  File directory;
};

// The cast is unchecked: a folder passed to RealDisk must be one that RealDisk made. The same
// holds for staged files below and for the files given to Copy.
const File& DirectoryOf(const DiskFolder& folder) {
  return static_cast<const SystemFolder&>(folder).directory;
}

TemporaryFile& TemporaryOf(StagedFile& file) { return static_cast<TemporaryFile&>(file); }

// Opening the lock file does not take the lock; that happens in Take. All calls work on the one
// open file, so it has to stay open as long as the object is in use.
class SystemLock final : public DiskLock {
 public:
  SystemError Info(FileInfo* info) const override { return file.Info(info); }
  SystemError Take(LockWait wait) override { return LockFile(file, wait); }
  std::uint64_t Holder() const override { return LockHolder(file); }
  void NoteHolder() override { NoteLockHolder(file); }
  void ForgetHolder() override { ForgetLockHolder(file); }

  File file;
};

// Methods that hand out an object build it in a local pointer and move it to the caller only on
// success, so after a failure the caller's pointer is unchanged and the half-made object is
// destroyed.
class RealDisk final : public Disk {
 public:
  SystemError MakeDirectories(const RootedPath& directory) override {
    return MakeDirectoriesBelow(directory);
  }

  SystemError MakeDirectories(const RootedPath& directory,
                              std::unique_ptr<DiskFolder>* folder) override {
    auto made = std::make_unique<SystemFolder>();
    const SystemError error = MakeDirectoriesBelow(directory, &made->directory);
    if (!error) *folder = std::move(made);
    return error;
  }

  SystemError OpenToRead(const RootedPath& path, FileAccess access, Links last,
                         std::unique_ptr<DiskFile>* file) override {
    auto opened = std::make_unique<File>();
    const SystemError error = OpenFileBelow(path, access, last, opened.get());
    if (!error) *file = std::move(opened);
    return error;
  }

  SystemError OpenLock(const RootedPath& path, std::unique_ptr<DiskLock>* lock) override {
    auto opened = std::make_unique<SystemLock>();
    const SystemError error = OpenLockFile(path, &opened->file);
    if (!error) *lock = std::move(opened);
    return error;
  }

  SystemError DescribePath(const RootedPath& path, FileInfo* info) override {
    return PathInfoBelow(path, Links::kNotFollowed, info);
  }

  SystemError ReadStateFile(const RootedPath& path, std::size_t limit, std::string* text) override {
    // The namespace must be spelled out: inside the class the plain name finds this method, which
    // would call itself without end. The two forwarding methods below qualify their calls for the
    // same reason.
    return prg2zarvo::ReadStateFile(path, limit, text);
  }

  SystemError RemoveAbandonedTemporaryFiles(const RootedPath& directory,
                                            std::size_t* removed) override {
    return prg2zarvo::RemoveAbandonedTemporaryFiles(directory, removed);
  }

  SystemError SyncFileSystems(const std::vector<RootedPath>& directories) override {
    return prg2zarvo::SyncFileSystems(directories);
  }

  SystemError OpenFolder(const RootedPath& directory, FileAccess access,
                         std::unique_ptr<DiskFolder>* folder) override {
    auto opened = std::make_unique<SystemFolder>();
    const SystemError error =
        OpenFileBelow(directory, access, Links::kNotFollowed, &opened->directory);
    if (!error) *folder = std::move(opened);
    return error;
  }

  SystemError Describe(const DiskFolder& folder, const std::string& name, FileInfo* info) override {
    return PathInfoIn(DirectoryOf(folder), name, Links::kNotFollowed, info);
  }

  // Differs from Describe only in following a symbolic link: for a link, Describe tells of the
  // link itself and this of what it leads to.
  SystemError DescribeReached(const DiskFolder& folder, const std::string& name,
                              FileInfo* info) override {
    return PathInfoIn(DirectoryOf(folder), name, Links::kFollow, info);
  }

  SystemError OpenToRead(const DiskFolder& folder, const std::string& name,
                         std::unique_ptr<DiskFile>* file) override {
    auto opened = std::make_unique<File>();
    // Opened without waiting, so that a FIFO under this name cannot block the caller.
    const SystemError error = OpenFileIn(DirectoryOf(folder), name, FileAccess::kReadWithoutWaiting,
                                         Links::kNotFollowed, opened.get());
    if (!error) *file = std::move(opened);
    return error;
  }

  SystemError List(const DiskFolder& folder, std::vector<DirectoryEntry>* entries) override {
    return ListDirectory(DirectoryOf(folder), entries);
  }

  SystemError RemoveIn(const DiskFolder& folder, const std::string& name) override {
    return RemoveFileIn(DirectoryOf(folder), name);
  }

  // Creates, writes and completes the temporary file in that order; the first error skips the
  // remaining steps and is the one returned.
  SystemError Stage(const RootedPath& target, std::string_view bytes, unsigned permissions,
                    std::unique_ptr<StagedFile>* file) override {
    auto staged = std::make_unique<TemporaryFile>();
    SystemError error = staged->Create(target);
    // Write reports only success or failure, so the reason is fetched from the file.
    if (!error && !staged->file().Write(bytes.data(), bytes.size())) error = staged->file().error();
    if (!error) error = staged->Complete(permissions);
    if (!error) *file = std::move(staged);
    return error;
  }

  // Unlike Stage, this writes no bytes and does not complete the file, so the caller has still to
  // fill it. A null folder means the target's path alone says where the file goes.
  SystemError StartStaging(const RootedPath& target, const DiskFolder* folder,
                           std::unique_ptr<StagedFile>* file) override {
    auto staged = std::make_unique<TemporaryFile>();
    const SystemError error = folder != nullptr
                                  ? staged->Create(target, DirectoryOf(*folder))
                                  : staged->Create(target);
    if (!error) *file = std::move(staged);
    return error;
  }

  SystemError Copy(DiskFile& from, DiskFile& to) override {
    return CopyFileContents(static_cast<File&>(from), static_cast<File&>(to));
  }

  // The parent is opened first and the name removed inside it; if the parent cannot be opened,
  // nothing is removed.
  SystemError Remove(const RootedPath& path) override {
    File directory;
    SystemError error =
        OpenFileBelow(path.Parent(), FileAccess::kNamesIn, Links::kNotFollowed, &directory);
    if (!error) error = RemoveFileIn(directory, path.Name());
    return error;
  }

  // Takes the permissions at the end, as suits a file from StartStaging, which was given none;
  // Stage has already passed them to Complete.
  SystemError Commit(StagedFile& file, unsigned permissions) override {
    return TemporaryOf(file).Commit(permissions);
  }

  SystemError Rename(StagedFile& file) override { return TemporaryOf(file).Rename(); }

  SystemError Rename(StagedFile& file, const DiskFolder& folder) override {
    return TemporaryOf(file).Rename(DirectoryOf(folder));
  }

  SystemError RenameToNewName(StagedFile& file, const DiskFolder& folder, const std::string& name,
                              bool* taken) override {
    return TemporaryOf(file).RenameToNewName(DirectoryOf(folder), name, taken);
  }
};

}  // namespace

// The one instance is made on the first call, which C++ keeps safe between threads, and it has no
// data members for callers to share.
Disk& SystemDisk() {
  static RealDisk disk;
  return disk;
}

}  // namespace prg2zarvo
