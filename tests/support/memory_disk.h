// A Disk held in memory, with the faults a real one has at will: a write or
// a flush that finds the disk full, an open or a rename that fails, and
// another process (or a person) that writes a file between the look and the
// rename. Its open files are copies of a file's bytes taken when opened;
// its staged files take their bytes from the room left.
#ifndef PRG2ZARVO_TESTS_SUPPORT_MEMORY_DISK_H_
#define PRG2ZARVO_TESTS_SUPPORT_MEMORY_DISK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace prg2zarvo::test_support {

// Files by their whole path (RootedPath::Whole), each a regular file. A
// directory is there whenever it is asked for; its entries are the files
// whose path is in it.
class MemoryDisk : public Disk {
 public:
  SystemError MakeDirectories(const RootedPath& directory) override;
  SystemError MakeDirectories(const RootedPath& directory,
                              std::unique_ptr<DiskFolder>* folder) override;
  SystemError OpenToRead(const RootedPath& path, FileAccess access, Links last,
                         std::unique_ptr<DiskFile>* file) override;
  SystemError OpenLock(const RootedPath& path, std::unique_ptr<DiskLock>* lock) override;
  SystemError DescribePath(const RootedPath& path, FileInfo* info) override;
  SystemError ReadStateFile(const RootedPath& path, std::size_t limit, std::string* text) override;
  SystemError RemoveAbandonedTemporaryFiles(const RootedPath& directory,
                                            std::size_t* removed) override;
  SystemError SyncFileSystems(const std::vector<RootedPath>& directories) override;
  SystemError OpenFolder(const RootedPath& directory, FileAccess access,
                         std::unique_ptr<DiskFolder>* folder) override;
  SystemError Describe(const DiskFolder& folder, const std::string& name, FileInfo* info) override;
  SystemError DescribeReached(const DiskFolder& folder, const std::string& name,
                              FileInfo* info) override;
  SystemError OpenToRead(const DiskFolder& folder, const std::string& name,
                         std::unique_ptr<DiskFile>* file) override;
  SystemError List(const DiskFolder& folder, std::vector<DirectoryEntry>* entries) override;
  SystemError RemoveIn(const DiskFolder& folder, const std::string& name) override;
  SystemError Stage(const RootedPath& target, std::string_view bytes, unsigned permissions,
                    std::unique_ptr<StagedFile>* file) override;
  SystemError StartStaging(const RootedPath& target, const DiskFolder* folder,
                           std::unique_ptr<StagedFile>* file) override;
  SystemError Copy(DiskFile& from, DiskFile& to) override;
  SystemError Remove(const RootedPath& path) override;
  SystemError Commit(StagedFile& file, unsigned permissions) override;
  SystemError Rename(StagedFile& file) override;
  SystemError Rename(StagedFile& file, const DiskFolder& folder) override;
  SystemError RenameToNewName(StagedFile& file, const DiskFolder& folder, const std::string& name,
                              bool* taken) override;

  // Writes PATH whole, as an editor saves a file: the same file when it was
  // there, changed now.
  void Write(const std::string& path, const std::string& bytes);
  // The bytes at PATH; "<none>" when there is no file.
  std::string Read(const std::string& path) const;
  // What PATH is now; it must be there.
  FileInfo Info(const std::string& path) const;
  // A complete file of BYTES, staged to replace TARGET, as a job leaves one.
  std::unique_ptr<StagedFile> MakeStaged(const RootedPath& target, const std::string& bytes);

  // Bytes that staged files may take in all before a write fails with a
  // full disk.
  std::size_t room = static_cast<std::size_t>(-1);
  // Lock files another run holds until this one waits for it; its id.
  std::set<std::string> held_elsewhere;
  static constexpr std::uint64_t kOtherRun = 4242;
  // Reading these state files fails with the error given.
  std::map<std::string, SystemError> read_errors;
  // Every flush fails with this error.
  SystemError sync_error;
  // Opening these directories, or renaming onto these paths, fails with the
  // error given.
  std::map<std::string, SystemError> open_errors;
  std::map<std::string, SystemError> rename_errors;
  // Called with the path renamed onto just before each rename.
  std::function<void(const std::string& path)> before_rename;
  // What was done, in order: "sync DIRECTORY...", "flush PATH" (a file
  // committed alone), "rename PATH", "remove PATH", "wait LOCK", "note
  // LOCK", "forget LOCK", "sweep DIRECTORY".
  std::vector<std::string> log;

 private:
  struct Entry {
    std::string bytes;
    FileInfo info;
  };
  class Lock;
  SystemError Put(StagedFile& file, const std::string& path);
  bool IsDirectory(const std::string& path) const;

  std::map<std::string, Entry> files_;
  std::set<std::string> directories_;  // made, whether or not they hold files
  std::uint64_t next_file_ = 1;
  std::int64_t clock_ = 1;
};

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_MEMORY_DISK_H_
