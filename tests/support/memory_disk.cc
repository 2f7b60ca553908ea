/*
 * Keeps a disk as one map from whole path to bytes and FileInfo, and a set of the directories
 * made. Reading hands out copies of an entry, so an open file does not see later changes to the
 * map. Replacing a file goes through a staged file: StartStaging or Stage makes it, writes to it
 * draw on the shared `room`, and Commit or a rename ends in Put, which moves its bytes into the
 * map. The public error maps and the hook are consulted inside these calls, and the steps a test
 * may want to order go to `log`.
 */
#include "support/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/temporary_file.h"

namespace prg2zarvo::test_support {

namespace {

// An open folder is only its path; each call that takes one looks in the map again, so it sees
// files written since.
class MemoryFolder final : public DiskFolder {
 public:
  explicit MemoryFolder(std::string path) : path(std::move(path)) {}
  const std::string path;
};

// The cast is unchecked: the folder must be one that OpenFolder of a MemoryDisk made.
const std::string& PathOf(const DiskFolder& folder) {
  return static_cast<const MemoryFolder&>(folder).path;
}

// A file opened on the disk: a copy of its bytes and of what it was when
// opened, read and written from where it stands. Written only when given
// the room left on the disk, which its writes take from.
class MemoryFile final : public DiskFile {
 public:
  MemoryFile(std::string bytes, const FileInfo& info, std::size_t* room)
      : bytes(std::move(bytes)), info_(info), room_(room) {}

  long Read(char* buffer, std::size_t size) override {
    // Seek may have left the position past the end; without this test the subtraction below would
    // wrap around.
    if (at_ >= bytes.size()) return 0;
    const std::size_t n = std::min(size, bytes.size() - at_);
    std::memcpy(buffer, bytes.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  // Writes as much as the room allows, then fails if that was not all. With 4 bytes of room, a
  // write of 10 stores 4, leaves the room at 0 and reports a full disk. Bytes written over old
  // ones take room as well.
  bool Write(const char* data, std::size_t size) override {
    if (room_ == nullptr) {
      error_ = SystemError(ErrorKind::kAccessDenied);
      return false;
    }
    const std::size_t fits = std::min(size, *room_);
    *room_ -= fits;
    // After a seek past the end the gap is filled with zero bytes; replace() throws when it starts
    // beyond the size.
    if (at_ > bytes.size()) bytes.resize(at_);
    // Overwrites what lies under the new bytes and appends the rest: 4 bytes written at 3 in a
    // file of 5 replace 2 and make it 7 long.
    bytes.replace(at_, std::min(fits, bytes.size() - at_), data, fits);
    at_ += fits;
    if (fits < size) {
      error_ = SystemError(ErrorKind::kDiskFull);
      return false;
    }
    return true;
  }
  SystemError error() const override { return error_; }
  SystemError Info(FileInfo* info) const override {
    *info = info_;
    // info_ dates from the opening and writes do not update it, so the size is taken from the
    // bytes.
    info->size = bytes.size();
    return SystemError();
  }
  SystemError Position(std::uint64_t* offset) const override {
    *offset = at_;
    return SystemError();
  }
  SystemError Seek(std::uint64_t offset) override {
    at_ = static_cast<std::size_t>(offset);
    return SystemError();
  }
  void StartWriteBack(std::uint64_t, std::uint64_t) override {}
  SystemError SetPermissions(unsigned permissions) override {
    info_.permissions = permissions;
    return SystemError();
  }
  unsigned permissions() const { return info_.permissions; }

  std::string bytes;

 private:
  FileInfo info_;
  // Points at the disk's own counter, shared by its staged files, so the disk must outlive them.
  // Null in files opened to read.
  std::size_t* room_;
  std::size_t at_ = 0;
  SystemError error_;
};

class MemoryStaged final : public StagedFile {
 public:
  MemoryStaged(const RootedPath& target, std::string bytes, std::size_t* room)
      : target_(target), contents_(std::move(bytes), RegularInfo(), room) {}
  const RootedPath& target() const override { return target_; }
  DiskFile& file() override { return contents_; }
  // The bytes are in memory already, so only the permissions remain to be set; Put copies them to
  // the new entry.
  SystemError Complete(unsigned permissions) override {
    return contents_.SetPermissions(permissions);
  }
  void Discard() override { gone = true; }
  std::string& bytes() { return contents_.bytes; }
  unsigned permissions() const { return contents_.permissions(); }

  bool gone = false;  // renamed, discarded, or removed after a failed rename

 private:
  static FileInfo RegularInfo() {
    FileInfo info;
    info.kind = FileKind::kRegular;
    info.permissions = 0644;
    return info;
  }

  const RootedPath target_;
  MemoryFile contents_;
};

// Unchecked like PathOf: the file must come from MakeStaged.
MemoryStaged& StagedOf(StagedFile& file) { return static_cast<MemoryStaged&>(file); }

}  // namespace

class MemoryDisk::Lock final : public DiskLock {
 public:
  Lock(MemoryDisk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  SystemError Info(FileInfo* info) const override {
    *info = disk_.Info(path_);
    return SystemError();
  }
  // A lock not listed in held_elsewhere is had at once. For a listed one, waiting means logging
  // the wait and striking the path off, so the call returns immediately and Holder() gives 0 from
  // then on.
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
  // The slash keeps "ab/x" from counting as inside "a". Files under "a/" sort together, so the
  // first key not below "a/" tells whether there are any.
  const auto after = files_.lower_bound(path + "/");
  return after != files_.end() && after->first.compare(0, path.size() + 1, path + "/") == 0;
}

SystemError MemoryDisk::MakeDirectories(const RootedPath& directory) {
  // Goes from the directory up through its parents, adding each; a file standing in the way of any
  // of them is an error.
  for (std::string path = directory.Whole(); !path.empty() && path != ".";
       path = DirectoryOf(path)) {
    if (files_.count(path) != 0) return SystemError(ErrorKind::kPathNotFound);
    directories_.insert(path);
    // A root is its own parent, and the loop would never leave it.
    if (DirectoryOf(path) == path) break;
  }
  return SystemError();
}

SystemError MemoryDisk::MakeDirectories(const RootedPath& directory,
                                       std::unique_ptr<DiskFolder>* folder) {
  const SystemError error = MakeDirectories(directory);
  return error ? error : OpenFolder(directory, FileAccess::kNamesIn, folder);
}

// Opens a directory too, as an empty file whose info says it is a directory. The access and link
// arguments make no difference here.
SystemError MemoryDisk::OpenToRead(const RootedPath& path, FileAccess, Links,
                                   std::unique_ptr<DiskFile>* file) {
  FileInfo info;
  const SystemError error = DescribePath(path, &info);
  if (error) return error;
  const auto found = files_.find(path.Whole());
  *file = std::make_unique<MemoryFile>(found != files_.end() ? found->second.bytes : "", info,
                                       nullptr);
  return SystemError();
}

SystemError MemoryDisk::OpenLock(const RootedPath& path, std::unique_ptr<DiskLock>* lock) {
  if (!IsDirectory(path.Parent().Whole())) return SystemError(ErrorKind::kPathNotFound);
  // Only a missing lock file is created; writing an existing one would wipe its bytes and change
  // its times.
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
  // Files get ids that start with 1, so the 2 keeps directories apart from them. The hash gives a
  // path the same id at every call.
  info->id = FileId{2, std::hash<std::string>()(path.Whole())};
  return SystemError();
}

SystemError MemoryDisk::ReadStateFile(const RootedPath& path, std::size_t limit,
                                      std::string* text) {
  // The planned error comes first, so it is reported even for a file that is not there.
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
    // Takes only files directly in the directory, not those deeper down. These removals are not
    // logged one by one.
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
  // Logged before the result is known, so a failing flush shows in the log too.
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
  // Only files are found by name; a subdirectory gives kNotFound.
  const auto found = files_.find(JoinPath(PathOf(folder), name));
  if (found == files_.end()) return SystemError(ErrorKind::kNotFound);
  *info = found->second.info;
  return SystemError();
}

SystemError MemoryDisk::DescribeReached(const DiskFolder& folder, const std::string& name,
                                        FileInfo* info) {
  return Describe(folder, name, info);
}

SystemError MemoryDisk::OpenToRead(const DiskFolder& folder, const std::string& name,
                                   std::unique_ptr<DiskFile>* file) {
  const auto found = files_.find(JoinPath(PathOf(folder), name));
  if (found == files_.end()) return SystemError(ErrorKind::kNotFound);
  *file = std::make_unique<MemoryFile>(found->second.bytes, found->second.info, nullptr);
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

// The end of every rename. The hook runs before the error lookup and the change to the map, so it
// can still write the target or plan an error. A failed rename uses the staged file up: a second
// try gives kNotFound.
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
  const std::string bytes = std::move(staged.bytes());
  staged.gone = true;
  // Write keeps the id of an entry it finds, so the old one must go first.
  files_.erase(path);
  Write(path, bytes);
  // Write gave the new entry 0644; the staged file's permissions replace that.
  files_[path].info.permissions = staged.permissions();
  return SystemError();
}

SystemError MemoryDisk::Commit(StagedFile& file, unsigned permissions) {
  file.file().SetPermissions(permissions);
  log.push_back("flush " + file.target().Whole());
  // When the flush fails nothing is renamed, and the staged file can still be used.
  return sync_error ? sync_error : Put(file, file.target().Whole());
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
  // Runs before the lookup, so a file the hook puts there counts as taken. A taken name is no
  // error, and the staged file stays usable under another name.
  if (before_rename) before_rename(path);
  *taken = files_.count(path) != 0;
  if (*taken) return SystemError();
  // The hook has had its call; it is lifted while Put runs, which would call it again, and then
  // put back.
  const auto hook = std::exchange(before_rename, nullptr);
  const SystemError error = Put(file, path);
  before_rename = hook;
  return error;
}

void MemoryDisk::Write(const std::string& path, const std::string& bytes) {
  Entry& entry = files_[path];
  // Zero marks an entry just created, since ids are dealt from 1. An existing file keeps its id
  // and permissions.
  if (entry.info.id.file == 0) {
    entry.info.kind = FileKind::kRegular;
    entry.info.id = FileId{1, next_file_++};
    entry.info.permissions = 0644;
  }
  entry.bytes = bytes;
  entry.info.size = bytes.size();
  // The clock steps at each write, so even the same bytes written again show a later time.
  entry.info.modified_ns = entry.info.changed_ns = ++clock_;
}

std::string MemoryDisk::Read(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? "<none>" : found->second.bytes;
}

FileInfo MemoryDisk::Info(const std::string& path) const { return files_.at(path).info; }

// Takes nothing from the room for the bytes it is given; Stage does that itself, and later writes
// do.
std::unique_ptr<StagedFile> MemoryDisk::MakeStaged(const RootedPath& target,
                                                   const std::string& bytes) {
  return std::make_unique<MemoryStaged>(target, bytes, &room);
}

SystemError MemoryDisk::StartStaging(const RootedPath& target, const DiskFolder* folder,
                                     std::unique_ptr<StagedFile>* file) {
  if (folder != nullptr && PathOf(*folder) != target.Parent().Whole()) {
    return SystemError(ErrorKind::kOther);
  }
  if (!IsDirectory(target.Parent().Whole())) return SystemError(ErrorKind::kPathNotFound);
  *file = MakeStaged(target, "");
  return SystemError();
}

SystemError MemoryDisk::Copy(DiskFile& from, DiskFile& to) {
  SystemError error = from.Seek(0);
  char buffer[4096];
  // Goes in blocks until a read gives 0: 10000 bytes pass as 4096, 4096 and 1808. The target is
  // written from where it stands, as only the source is rewound.
  for (long n = 0; !error && (n = from.Read(buffer, sizeof buffer)) != 0;) {
    if (n < 0) return FailureOf(from);
    if (!to.Write(buffer, static_cast<std::size_t>(n))) return FailureOf(to);
  }
  return error;
}

SystemError MemoryDisk::Stage(const RootedPath& target, std::string_view bytes, unsigned,
                              std::unique_ptr<StagedFile>* file) {
  // All or nothing, but a failure uses up the room: with 10 left, staging 4 leaves 6, and staging
  // 7 then fails and leaves 0.
  if (bytes.size() > room) {
    room = 0;
    return SystemError(ErrorKind::kDiskFull);
  }
  room -= bytes.size();
  *file = MakeStaged(target, std::string(bytes));
  return SystemError();
}

// Succeeds and is logged whether or not the file was there.
SystemError MemoryDisk::Remove(const RootedPath& path) {
  log.push_back("remove " + path.Whole());
  files_.erase(path.Whole());
  return SystemError();
}

}  // namespace prg2zarvo::test_support
