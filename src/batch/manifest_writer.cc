/*
 * Saves a batch of manifests in phases, so that one sync call covers all the entries instead of
 * one for each. SaveManifests writes each manifest to a temporary file, syncs, renames the
 * completed files, syncs again and then removes older manifests. An entry that cannot be written
 * or renamed is reported and left out of the later phases, while a failed sync is reported for
 * each entry still in the batch and ends the work.
 */
#include "batch/manifest_writer.h"

#include <memory>

#include "batch/file_error.h"
#include "platform/file.h"
#include "platform/temporary_file.h"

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
    pending.push_back({&entry, std::move(file)});
    directories.push_back(StateFolder(entry.directory));
  }
  if (pending.empty()) return errors;
  // The contents have to reach the disk before a rename gives them the manifest's name, or a crash
  // could leave that name on incomplete data.
  SystemError error = SyncFileSystems(directories);
  if (error) {
    for (const Pending& each : pending) fail(*each.entry, error);
    return errors;
  }
  std::vector<const ManifestToSave*> renamed;
  directories.clear();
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
      // This message names the older manifest, since the new one is already in place and stays
      // there.
      errors.push_back(FormatFileError(JoinPath(entry->shown, std::string(kOlderManifestName)),
                                       ErrorText(error)));
    }
  }
  return errors;
}

}  // namespace prg2zarvo
