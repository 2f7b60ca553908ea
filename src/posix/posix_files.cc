// The interactive run's files as Files of the platform.
#include <cerrno>
#include <utility>

#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "posix/posix_io.h"

namespace prg2zarvo {

namespace {

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(File file) : file_(std::move(file)) {}
  long Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }
  SystemError error() const override { return file_.error(); }
  // The interface returns nothing here, so the result of closing is dropped; for a file only read,
  // no written data depends on it.
  void Close() override { file_.Close(); }

 private:
  File file_;
};

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(File file) : file_(std::move(file)) {}
  bool Write(const char* data, std::size_t size) override { return file_.Write(data, size); }
  SystemError error() const override { return file_.error(); }
  // Some file systems report a failed write only at close, so this result must be checked before
  // the output counts as written.
  SystemError Close() override { return file_.Close(); }

 private:
  File file_;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(const std::string& path, SystemError* error) override {
    File file;
    *error = OpenFile(path, FileAccess::kRead, &file);
    if (*error) return nullptr;
    FileInfo info;
    // A true SystemError means failure, so this reads "Info succeeded and it is a directory".
    // Opening a directory read-only succeeds on POSIX and only reading it fails; the check reports
    // EISDIR at opening instead.
    if (!file.Info(&info) && info.kind == FileKind::kDirectory) {
      *error = ErrnoError(EISDIR);
      return nullptr;
    }
    return std::make_unique<PosixInputFile>(std::move(file));
  }

  // An existing file loses its contents as soon as this succeeds, before the first Write. A
  // directory needs no check, since open itself refuses to write to one.
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& path, SystemError* error) override {
    File file;
    *error = OpenFile(path, FileAccess::kWriteFromStart, &file);
    if (*error) return nullptr;
    return std::make_unique<PosixOutputFile>(std::move(file));
  }

  bool DirectoryOfPathExists(const std::string& path) override {
    const std::string directory = DirectoryOf(path);
    // A bare name such as "report.txt" lies in the current directory, which is taken to exist.
    if (directory.empty()) return true;
    FileInfo info;
    return !PathInfo(directory, Links::kFollow, &info) && info.kind == FileKind::kDirectory;
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace prg2zarvo
