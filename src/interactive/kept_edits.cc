/*
 * Wraps a FileSystem so that an output recorded as edited by hand is copied aside before it is
 * replaced. Only OpenForWriting adds steps, in this order: open the new output, look the old one
 * up in the state, copy it, and hand the new one over if the copy was made. The other calls go
 * straight to the wrapped object, which the wrapper owns.
 */
#include "interactive/kept_edits.h"

#include <string>
#include <utility>

#include "platform/paths.h"
#include "state/edited_output.h"
#include "state/kept_copies.h"

namespace prg2zarvo {

namespace {

class KeepingEditsFileSystem final : public FileSystem {
 public:
  explicit KeepingEditsFileSystem(std::unique_ptr<FileSystem> files) : files_(std::move(files)) {}

  std::unique_ptr<InputFile> OpenForReading(const std::string& path, SystemError* error) override {
    return files_->OpenForReading(path, error);
  }

  // The copy is made once the output may be replaced, and before a byte of
  // the new one is written.
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& path, const InputFile& source,
                                             SystemError* error) override {
    std::unique_ptr<OutputFile> output = files_->OpenForWriting(path, source, error);
    const RootedPath place = SplitAtName(path);
    // A failed opening leaves here too, with *error as the wrapped call set it.
    if (!output || !EditedSinceRecorded(place)) return output;
    std::string kept;
    *error = KeepNumberedCopy(place, &kept);
    // Returning null drops the opened output without closing it, so nothing takes the old file's
    // place.
    if (*error) return nullptr;
    return output;
  }

  bool DirectoryOfPathExists(const std::string& path) override {
    return files_->DirectoryOfPathExists(path);
  }

  std::string FindIgnoringCase(const std::string& path) override {
    return files_->FindIgnoringCase(path);
  }

 private:
  std::unique_ptr<FileSystem> files_;
};

}  // namespace

std::unique_ptr<FileSystem> KeepingEdits(std::unique_ptr<FileSystem> files) {
  return std::make_unique<KeepingEditsFileSystem>(std::move(files));
}

}  // namespace prg2zarvo
