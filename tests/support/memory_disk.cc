#include "support/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

SystemError MemoryDisk::SyncFileSystems(const std::vector<RootedPath>& directories) {
  std::string line = "sync";
  for (const RootedPath& directory : directories) line += " " + directory.Whole();
  log.push_back(line);
  return sync_error;
}

SystemError MemoryDisk::OpenFolder(const RootedPath& directory,
                                   std::unique_ptr<DiskFolder>* folder) {
  const auto error = open_errors.find(directory.Whole());
  if (error != open_errors.end()) return error->second;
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

SystemError MemoryDisk::List(const RootedPath& directory, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  for (const auto& [path, entry] : files_) {
    if (DirectoryOf(path) == directory.Whole()) {
      entries->push_back(DirectoryEntry{NameOf(path), entry.info, SystemError()});
    }
  }
  return SystemError();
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
