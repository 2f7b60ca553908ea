/*
 * Saves many manifests together in phases: stage them all, sync, rename, sync again, then remove
 * the older manifests. Each phase covers the whole batch, so the number of sync calls does not
 * grow with the number of manifests. A failure to stage or rename drops only its own entry, while
 * a failed sync ends the run of phases for all.
 */
#include "batch/state/manifest_writer.h"

#include <memory>

#include "batch/core/file_error.h"
#include "platform/staged_file.h"
#include "state/state_ignore_file.h"

namespace prg2zarvo {

// Returns one message per failure, and an empty list when everything went through.
std::vector<std::string> SaveManifests(const std::vector<ManifestToSave>& manifests, unsigned mode,
                                       Disk& disk) {
  std::vector<std::string> errors;
  auto fail = [&](const ManifestToSave& entry, const SystemError& error) {
    errors.push_back(FormatFileError(ShownStatePath(entry.shown, kManifestName), ErrorText(error)));
  };
  struct Pending {
    const ManifestToSave* entry;
    std::unique_ptr<StagedFile> file;
  };
  std::vector<Pending> pending;
  std::vector<Pending> ignore_files;
  std::vector<RootedPath> directories;
  for (const ManifestToSave& entry : manifests) {
    std::unique_ptr<StagedFile> file;
    SystemError error = disk.Stage(StatePath(entry.directory, kManifestName),
                                   entry.manifest->Serialize(), mode, &file);
    if (error) {
      fail(entry, error);
      continue;
    }
    if (entry.add_ignore_file) {
      std::unique_ptr<StagedFile> ignore;
      const SystemError ignore_error = disk.Stage(StatePath(entry.directory, kStateIgnoreFileName),
                                                  StateIgnoreFileText(), mode, &ignore);
      if (ignore_error) {
        // The records matter; the manifest is saved without it.
        errors.push_back(FormatFileError(ShownStatePath(entry.shown, kStateIgnoreFileName),
                                         ErrorText(ignore_error)));
      } else {
        ignore_files.push_back({&entry, std::move(ignore)});
      }
    }
    // Reached only with the manifest staged, so an ignore file is never queued without its
    // manifest.
    pending.push_back({&entry, std::move(file)});
    directories.push_back(StateFolder(entry.directory));
  }
  if (pending.empty()) return errors;
  // The contents must be on disk before the renames, or a crash could leave the final name on
  // incomplete data. On failure nothing is renamed.
  SystemError error = disk.SyncFileSystems(directories);
  if (error) {
    for (const Pending& each : pending) fail(*each.entry, error);
    return errors;
  }
  std::vector<const ManifestToSave*> renamed;
  // Reused for the second sync, which needs only the folders where a manifest was renamed.
  directories.clear();
  // Ignore files go first, so they are normally in place when the manifest appears; a failure here
  // does not hold the manifest back.
  for (Pending& each : ignore_files) {
    error = disk.Rename(*each.file);
    if (error) {
      errors.push_back(FormatFileError(ShownStatePath(each.entry->shown, kStateIgnoreFileName),
                                       ErrorText(error)));
    }
  }
  for (Pending& each : pending) {
    error = disk.Rename(*each.file);
    if (error) {
      fail(*each.entry, error);
    } else {
      renamed.push_back(each.entry);
      directories.push_back(StateFolder(each.entry->directory));
    }
  }
  // Makes the renames themselves durable. Until that succeeds the older manifest must stay, as it
  // may be the only copy to survive a crash.
  error = disk.SyncFileSystems(directories);
  if (error) {
    for (const ManifestToSave* entry : renamed) fail(*entry, error);
    return errors;
  }
  // The records are safe in the state folder: the older manifest goes.
  for (const ManifestToSave* entry : renamed) {
    if (!entry->older) continue;
    // With three manifests of which one failed to rename, at most two older ones are removed. A
    // failed removal is reported, but the new manifest stays saved.
    error = disk.Remove(entry->directory.Below(std::string(kOlderManifestName)));
    if (error) {
      errors.push_back(FormatFileError(JoinPath(entry->shown, std::string(kOlderManifestName)),
                                       ErrorText(error)));
    }
  }
  return errors;
}

}  // namespace prg2zarvo
