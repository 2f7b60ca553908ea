#include "batch/state/manifest_writer.h"

#include <memory>

#include "batch/core/file_error.h"
#include "platform/file.h"
#include "platform/temporary_file.h"
#include "state/state_ignore_file.h"

namespace prg2zarvo {

std::vector<std::string> SaveManifests(const std::vector<ManifestToSave>& manifests,
                                       unsigned mode) {
  std::vector<std::string> errors;
  auto fail = [&](const ManifestToSave& entry, const SystemError& error) {
    errors.push_back(FormatFileError(ShownStatePath(entry.shown, kManifestName), ErrorText(error)));
  };
  struct Pending {
    const ManifestToSave* entry;
    std::unique_ptr<TemporaryFile> file;
  };
  std::vector<Pending> pending;
  std::vector<Pending> ignore_files;
  std::vector<RootedPath> directories;
  for (const ManifestToSave& entry : manifests) {
    auto file = std::make_unique<TemporaryFile>();
    SystemError error = file->Create(StatePath(entry.directory, kManifestName));
    if (!error) {
      const std::string text = entry.manifest->Serialize();
      if (!file->file().Write(text.data(), text.size())) error = file->file().error();
    }
    if (!error) error = file->Complete(mode);
    if (error) {
      fail(entry, error);
      continue;
    }
    if (entry.add_ignore_file) {
      auto ignore = std::make_unique<TemporaryFile>();
      const std::string_view text = StateIgnoreFileText();
      SystemError ignore_error = ignore->Create(StatePath(entry.directory, kStateIgnoreFileName));
      if (!ignore_error && !ignore->file().Write(text.data(), text.size())) {
        ignore_error = ignore->file().error();
      }
      if (!ignore_error) ignore_error = ignore->Complete(mode);
      if (ignore_error) {
        // The records matter; the manifest is saved without it.
        errors.push_back(FormatFileError(ShownStatePath(entry.shown, kStateIgnoreFileName),
                                         ErrorText(ignore_error)));
      } else {
        ignore_files.push_back({&entry, std::move(ignore)});
      }
    }
    pending.push_back({&entry, std::move(file)});
    directories.push_back(StateFolder(entry.directory));
  }
  if (pending.empty()) return errors;
  SystemError error = SyncFileSystems(directories);
  if (error) {
    for (const Pending& each : pending) fail(*each.entry, error);
    return errors;
  }
  std::vector<const ManifestToSave*> renamed;
  directories.clear();
  for (Pending& each : ignore_files) {
    error = each.file->Rename();
    if (error) {
      errors.push_back(FormatFileError(ShownStatePath(each.entry->shown, kStateIgnoreFileName),
                                       ErrorText(error)));
    }
  }
  for (Pending& each : pending) {
    error = each.file->Rename();
    if (error) {
      fail(*each.entry, error);
    } else {
      renamed.push_back(each.entry);
      directories.push_back(StateFolder(each.entry->directory));
    }
  }
  error = SyncFileSystems(directories);
  if (error) {
    for (const ManifestToSave* entry : renamed) fail(*entry, error);
    return errors;
  }
  // The records are safe in the state folder: the older manifest goes.
  for (const ManifestToSave* entry : renamed) {
    if (!entry->older) continue;
    File directory;
    error = OpenFileBelow(entry->directory, FileAccess::kNamesIn, Links::kNotFollowed, &directory);
    if (!error) error = RemoveFileIn(directory, std::string(kOlderManifestName));
    if (error) {
      errors.push_back(FormatFileError(JoinPath(entry->shown, std::string(kOlderManifestName)),
                                       ErrorText(error)));
    }
  }
  return errors;
}

}  // namespace prg2zarvo
