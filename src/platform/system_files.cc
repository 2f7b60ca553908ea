// The interactive run's files as Files of the platform: the source read in
// place, the output written to a temporary file renamed over it. Built on
// the platform's interfaces alone, into each platform's implementation.
#include <utility>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"

namespace prg2zarvo {

namespace {

class SystemInputFile : public InputFile {
 public:
  SystemInputFile(File file, const FileInfo& info) : file_(std::move(file)), info_(info) {}
  long Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }
  SystemError error() const override { return file_.error(); }
  const FileInfo& info() const override { return info_; }
  void Close() override { file_.Close(); }

 private:
  File file_;
  FileInfo info_;
};

// Writes to a temporary file beside the path and renames it over the path
// when closed; or, where the directory takes no new file, writes the
// existing file in place.
class SystemOutputFile : public OutputFile {
 public:
  SystemOutputFile(std::unique_ptr<TemporaryFile> temporary, unsigned permissions)
      : temporary_(std::move(temporary)), permissions_(permissions) {}
  explicit SystemOutputFile(File in_place) : in_place_(std::move(in_place)) {}

  bool Write(const char* data, std::size_t size) override { return file().Write(data, size); }
  SystemError error() const override {
    return temporary_ ? temporary_->file().error() : in_place_.error();
  }
  SystemError Close() override {
    if (!temporary_) return in_place_.Close();
    // Only a rename: flushing the whole file first would cost the run as
    // much again as writing it, and a killed process cannot leave it short.
    const SystemError error = temporary_->Commit(permissions_, Durability::kRenameOnly);
    temporary_.reset();
    return error;
  }

 private:
  File& file() { return temporary_ ? temporary_->file() : in_place_; }

  std::unique_ptr<TemporaryFile> temporary_;
  unsigned permissions_ = 0;
  File in_place_;
};

class SystemFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(const std::string& path, SystemError* error) override {
    File file;
    *error = OpenFile(path, FileAccess::kRead, &file);
    if (*error) return nullptr;
    FileInfo info;
    *error = file.Info(&info);
    if (*error) return nullptr;
    if (info.kind == FileKind::kDirectory) {
      *error = SystemError(ErrorKind::kIsDirectory);
      return nullptr;
    }
    return std::make_unique<SystemInputFile>(std::move(file), info);
  }

  std::unique_ptr<OutputFile> OpenForWriting(const std::string& path, const InputFile& source,
                                             SystemError* error) override {
    InstallTemporaryFileCleanup();
    const RootedPath target = SplitAtName(path);
    // What stands at the path decides whether it may be replaced: a file
    // that may not be written in place may not be replaced either, and the
    // source, under another name or behind a link, never is. Where nothing
    // can be learnt about it, making the new file tells why.
    File in_place;
    FileInfo existing;
    if (!PathInfo(path, Links::kNotFollowed, &existing)) {
      FileInfo reached;
      const bool link_to_a_file =
          existing.kind == FileKind::kSymbolicLink && !PathInfo(path, Links::kFollow, &reached);
      if ((link_to_a_file ? reached.id : existing.id) == source.info().id) {
        *error = SystemError(ErrorKind::kAccessDenied);
        return nullptr;
      }
      if (existing.kind == FileKind::kDirectory) {
        *error = SystemError(ErrorKind::kIsDirectory);
        return nullptr;
      }
      if (existing.kind == FileKind::kRegular) {
        *error = OpenFileBelow(target, FileAccess::kWriteInPlace, Links::kNotFollowed, &in_place);
        if (*error) return nullptr;
      }
    }
    auto temporary = std::make_unique<TemporaryFile>();
    *error = temporary->Create(target);
    if (!*error) {
      in_place.Close();
      const unsigned permissions = NewFilePermissions() & source.info().permissions & 0666;
      return std::make_unique<SystemOutputFile>(std::move(temporary), permissions);
    }
    if (error->kind() != ErrorKind::kAccessDenied || !in_place.is_open()) return nullptr;
    // The directory takes no new file, but the file itself may be written.
    in_place.Close();
    *error = OpenFileBelow(target, FileAccess::kWriteFromStart, Links::kNotFollowed, &in_place);
    if (*error) return nullptr;
    return std::make_unique<SystemOutputFile>(std::move(in_place));
  }

  bool DirectoryOfPathExists(const std::string& path) override {
    const std::string directory = DirectoryOf(path);
    if (directory.empty()) return true;
    FileInfo info;
    return !PathInfo(directory, Links::kFollow, &info) && info.kind == FileKind::kDirectory;
  }

  std::string FindIgnoringCase(const std::string& path) override {
    return prg2zarvo::FindIgnoringCase(path);
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace prg2zarvo
