#include "support/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/temporary_file.h"

namespace prg2zarvo::test_support {

namespace {

class MemoryFolder final : public DiskFolder {
 public:
  explicit MemoryFolder(std::string path) : path(std::move(path)) {}
  const std::string path;
};

const std::string& PathOf(const DiskFolder& folder) {
  return static_cast<const MemoryFolder&>(folder).path;
}

class MemoryStaged final : public StagedFile {
 public:
  MemoryStaged(const RootedPath& target, std::string bytes)
      : target_(target), bytes(std::move(bytes)) {}
  const RootedPath& target() const override { return target_; }

  const RootedPath target_;
  std::string bytes;
  bool gone = false;  // renamed, or removed after a failed rename
};

MemoryStaged& StagedOf(StagedFile& file) { return static_cast<MemoryStaged&>(file); }

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  long Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  SystemError error() const override { return SystemError(); }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

}  // namespace

class MemoryDisk::Lock final : public DiskLock {
 public:
  Lock(MemoryDisk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  SystemError Info(FileInfo* info) const override {
    *info = disk_.Info(path_);
    return SystemError();
  }
  SystemError Take(LockWait wait) override {
    if (disk_.held_elsewhere.count(path_) == 0) return SystemError();
    if (wait == LockWait::kDoNotWait) return SystemError(ErrorKind::kBusy);
    disk_.log.push_back("wait " + path_);
    disk_.held_elsewhere.erase(path_);
    return SystemError();
  }
  std::uint64_t Holder() const override {
    return disk_.held_elsewhere.count(path_) != 0 ? kOtherRun : 0;
  }
  void NoteHolder() override { disk_.log.push_back("note " + path_); }
  void ForgetHolder() override { disk_.log.push_back("forget " + path_); }

 private:
  MemoryDisk& disk_;
  const std::string path_;
};

bool MemoryDisk::IsDirectory(const std::string& path) const {
  if (directories_.count(path) != 0) return true;
  const auto after = files_.lower_bound(path + "/");
  return after != files_.end() && after->first.compare(0, path.size() + 1, path + "/") == 0;
}

SystemError MemoryDisk::MakeDirectories(const RootedPath& directory) {
  for (std::string path = directory.Whole(); !path.empty() && path != ".";
       path = DirectoryOf(path)) {
    if (files_.count(path) != 0) return SystemError(ErrorKind::kPathNotFound);
    directories_.insert(path);
    if (DirectoryOf(path) == path) break;
  }
  return SystemError();
}

SystemError MemoryDisk::OpenLock(const RootedPath& path, std::unique_ptr<DiskLock>* lock) {
  if (!IsDirectory(path.Parent().Whole())) return SystemError(ErrorKind::kPathNotFound);
  if (files_.count(path.Whole()) == 0) Write(path.Whole(), "");
  *lock = std::make_unique<Lock>(*this, path.Whole());
  return SystemError();
}

SystemError MemoryDisk::DescribePath(const RootedPath& path, FileInfo* info) {
  const auto found = files_.find(path.Whole());
  if (found != files_.end()) {
    *info = found->second.info;
    return SystemError();
  }
  if (!IsDirectory(path.Whole())) return SystemError(ErrorKind::kNotFound);
  *info = FileInfo();
  info->kind = FileKind::kDirectory;
  info->id = FileId{2, std::hash<std::string>()(path.Whole())};
  return SystemError();
}

SystemError MemoryDisk::ReadStateFile(const RootedPath& path, std::size_t limit,
                                      std::string* text) {
  const auto error = read_errors.find(path.Whole());
  if (error != read_errors.end()) return error->second;
  const auto found = files_.find(path.Whole());
  if (found == files_.end()) return SystemError(ErrorKind::kNotFound);
  if (found->second.bytes.size() > limit) return SystemError(ErrorKind::kTooLarge);
  *text = found->second.bytes;
  return SystemError();
}

SystemError MemoryDisk::RemoveAbandonedTemporaryFiles(const RootedPath& directory,
                                                      std::size_t* removed) {
  *removed = 0;
  if (!IsDirectory(directory.Whole())) return SystemError(ErrorKind::kNotFound);
  log.push_back("sweep " + directory.Whole());
  for (auto it = files_.begin(); it != files_.end();) {
    if (DirectoryOf(it->first) == directory.Whole() && IsTemporaryFileName(NameOf(it->first))) {
      it = files_.erase(it);
      ++*removed;
    } else {
      ++it;
    }
  }
  return SystemError();
}

SystemError MemoryDisk::SyncFileSystems(const std::vector<RootedPath>& directories) {
  std::string line = "sync";
  for (const RootedPath& directory : directories) line += " " + directory.Whole();
  log.push_back(line);
  return sync_error;
}

SystemError MemoryDisk::OpenFolder(const RootedPath& directory, FileAccess,
                                   std::unique_ptr<DiskFolder>* folder) {
  const auto error = open_errors.find(directory.Whole());
  if (error != open_errors.end()) return error->second;
  if (!IsDirectory(directory.Whole())) return SystemError(ErrorKind::kNotFound);
  *folder = std::make_unique<MemoryFolder>(directory.Whole());
  return SystemError();
}

SystemError MemoryDisk::Describe(const DiskFolder& folder, const std::string& name,
                                 FileInfo* info) {
  const auto found = files_.find(JoinPath(PathOf(folder), name));
  if (found == files_.end()) return SystemError(ErrorKind::kNotFound);
  *info = found->second.info;
  return SystemError();
}

SystemError MemoryDisk::OpenToRead(const DiskFolder& folder, const std::string& name,
                                   std::unique_ptr<ByteSource>* file) {
  const auto found = files_.find(JoinPath(PathOf(folder), name));
  if (found == files_.end()) return SystemError(ErrorKind::kNotFound);
  *file = std::make_unique<StringSource>(found->second.bytes);
  return SystemError();
}

SystemError MemoryDisk::List(const DiskFolder& folder, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  for (const auto& [path, entry] : files_) {
    if (DirectoryOf(path) == PathOf(folder)) {
      entries->push_back(DirectoryEntry{NameOf(path), entry.info, SystemError()});
    }
  }
  return SystemError();
}

SystemError MemoryDisk::RemoveIn(const DiskFolder& folder, const std::string& name) {
  return Remove(RootedPath{PathOf(folder), name});
}

SystemError MemoryDisk::Put(StagedFile& file, const std::string& path) {
  MemoryStaged& staged = StagedOf(file);
  if (staged.gone) return SystemError(ErrorKind::kNotFound);
  if (before_rename) before_rename(path);
  log.push_back("rename " + path);
  const auto error = rename_errors.find(path);
  if (error != rename_errors.end()) {
    staged.gone = true;
    return error->second;
  }
  // A rename puts another file in the place: a new identity.
  const std::string bytes = std::move(staged.bytes);
  staged.gone = true;
  files_.erase(path);
  Write(path, bytes);
  return SystemError();
}

SystemError MemoryDisk::Rename(StagedFile& file) { return Put(file, file.target().Whole()); }

SystemError MemoryDisk::Rename(StagedFile& file, const DiskFolder& folder) {
  if (PathOf(folder) != file.target().Parent().Whole()) return SystemError(ErrorKind::kOther);
  return Put(file, file.target().Whole());
}

SystemError MemoryDisk::RenameToNewName(StagedFile& file, const DiskFolder& folder,
                                        const std::string& name, bool* taken) {
  if (PathOf(folder) != file.target().Parent().Whole()) return SystemError(ErrorKind::kOther);
  const std::string path = JoinPath(PathOf(folder), name);
  if (before_rename) before_rename(path);
  *taken = files_.count(path) != 0;
  if (*taken) return SystemError();
  const auto hook = std::exchange(before_rename, nullptr);
  const SystemError error = Put(file, path);
  before_rename = hook;
  return error;
}

void MemoryDisk::Write(const std::string& path, const std::string& bytes) {
  Entry& entry = files_[path];
  if (entry.info.id.file == 0) {
    entry.info.kind = FileKind::kRegular;
    entry.info.id = FileId{1, next_file_++};
    entry.info.permissions = 0644;
  }
  entry.bytes = bytes;
  entry.info.size = bytes.size();
  entry.info.modified_ns = entry.info.changed_ns = ++clock_;
}

std::string MemoryDisk::Read(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? "<none>" : found->second.bytes;
}

FileInfo MemoryDisk::Info(const std::string& path) const { return files_.at(path).info; }

std::unique_ptr<StagedFile> MemoryDisk::MakeStaged(const RootedPath& target,
                                                   const std::string& bytes) {
  return std::make_unique<MemoryStaged>(target, bytes);
}

SystemError MemoryDisk::Stage(const RootedPath& target, std::string_view bytes, unsigned,
                              std::unique_ptr<StagedFile>* file) {
  if (bytes.size() > room) {
    room = 0;
    return SystemError(ErrorKind::kDiskFull);
  }
  room -= bytes.size();
  *file = MakeStaged(target, std::string(bytes));
  return SystemError();
}

SystemError MemoryDisk::Remove(const RootedPath& path) {
  log.push_back("remove " + path.Whole());
  files_.erase(path.Whole());
  return SystemError();
}

}  // namespace prg2zarvo::test_support
