/*
 * Keeps console and file system in memory, so a test can set replies, file contents and failures
 * beforehand and inspect the results afterwards. MemoryFileSystem hands out file objects that
 * share its log, and those for writing also change its `files` and `disk_room` directly. They hold
 * references to these members, so the file system must outlive every file it opened.
 */
#include "support/fakes.h"

#include <algorithm>
#include <cstring>

namespace prg2zarvo::test_support {

namespace {

// Reads from its own copy of the bytes, so opening the same path for writing, which empties the
// entry, doesn't disturb a reader already open.
class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(std::string bytes, std::string path, std::vector<std::string>& log)
      : bytes_(std::move(bytes)), path_(std::move(path)), log_(log) {}
  long Read(char* buffer, std::size_t size) override {
    // `pos_` never passes the size, so the subtraction can't wrap. Ten bytes read with a buffer of
    // four give 4, 4, 2 and then 0 at the end.
    const std::size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  SystemError error() const override { return SystemError(); }
  const FileInfo& info() const override { return info_; }
  void Close() override {
    // Only the first Close is logged; repeated calls add nothing.
    if (!closed_) log_.push_back("close " + path_);
    closed_ = true;
  }

 private:
  FileInfo info_;
  std::string bytes_;
  std::size_t pos_ = 0;
  std::string path_;
  std::vector<std::string>& log_;
  bool closed_ = false;
};

class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(std::string& bytes, std::size_t& room, std::string path,
                   std::vector<std::string>& log)
      : bytes_(bytes), room_(room), path_(std::move(path)), log_(log) {}
  bool Write(const char* data, std::size_t size) override {
    // A full disk gives a partial write: with room for 5, writing 8 bytes stores 5, leaves no room
    // and returns false.
    const std::size_t n = std::min(size, room_);
    bytes_.append(data, n);
    room_ -= n;
    return n == size;
  }
  SystemError error() const override { return SystemError(ErrorKind::kDiskFull); }
  SystemError Close() override {
    if (!closed_) log_.push_back("close " + path_);
    closed_ = true;
    return SystemError();
  }

 private:
  std::string& bytes_;
  // Refers to the file system's one count, so all files open for writing use up the same room.
  std::size_t& room_;
  std::string path_;
  std::vector<std::string>& log_;
  bool closed_ = false;
};

}  // namespace

bool ScriptedConsole::ReadReply(std::size_t limit, std::string& reply) {
  // The limit is only recorded, even when no reply is left; it doesn't shorten the reply.
  limits_.push_back(limit);
  if (next_ == replies_.size()) return false;
  reply = replies_[next_++];
  transcript_ += reply;
  transcript_ += "\r\n";
  return true;
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenForReading(const std::string& path,
                                                            SystemError* error) {
  // Logged ahead of the checks, so failed attempts show up too.
  log.push_back("read " + path);
  const auto forced = open_errors.find(path);
  if (forced != open_errors.end()) {
    *error = forced->second;
    return nullptr;
  }
  const auto file = files.find(path);
  if (file == files.end()) {
    *error = SystemError(ErrorKind::kNotFound);
    return nullptr;
  }
  return std::make_unique<MemoryInputFile>(file->second, path, log);
}

std::unique_ptr<OutputFile> MemoryFileSystem::OpenForWriting(const std::string& path,
                                                             const InputFile& /*source*/,
                                                             SystemError* error) {
  log.push_back("write " + path);
  const auto forced = open_errors.find(path);
  if (forced != open_errors.end()) {
    *error = forced->second;
    return nullptr;
  }
  std::string& bytes = files[path];
  // Old contents go as soon as the file is opened, and their size isn't added back to `disk_room`.
  bytes.clear();
  return std::make_unique<MemoryOutputFile>(bytes, disk_room, path, log);
}

std::string MemoryFileSystem::FindIgnoringCase(const std::string& path) {
  if (files.count(path) != 0) return path;
  auto fold = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  std::string found;
  for (const auto& file : files) {
    if (fold(file.first) != fold(path)) continue;
    // A second match makes the name ambiguous: with "A.prg" and "a.prg" present, "a.PRG" finds
    // nothing, while "a.prg" has already returned as an exact match.
    if (!found.empty()) return {};
    found = file.first;
  }
  return found;
}

bool MemoryFileSystem::DirectoryOfPathExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  // Directories count as existing unless listed as missing; for "out/x.prg" the name looked up is
  // "out".
  return missing_directories.count(path.substr(0, slash)) == 0;
}

}  // namespace prg2zarvo::test_support
