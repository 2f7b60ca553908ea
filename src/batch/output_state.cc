#include "batch/output_state.h"

#include <algorithm>
#include <set>
#include <utility>

#include "batch/file_error.h"
#include "batch/printing.h"
#include "platform/directory.h"
#include "platform/temporary_file.h"

namespace prg2zarvo {

namespace {

// Drops from `manifest` the records of outputs no longer in `directory`, and
// their bases: a person removed them, and a new conversion there starts
// afresh. A base that cannot be removed stays, unused.
void DropOutputsGone(const RootedPath& directory, Manifest& manifest) {
  File opened;
  if (OpenFileBelow(directory, FileAccess::kNamesIn, Links::kNotFollowed, &opened)) return;
  File bases;
  bool bases_open = false;
  for (const std::string& name : manifest.Names()) {
    FileInfo info;
    if (PathInfoIn(opened, name, Links::kNotFollowed, &info).kind() != ErrorKind::kNotFound) {
      continue;
    }
    manifest.Drop(name);
    if (!bases_open) {
      bases_open = !OpenFileBelow(StatePath(directory, kBasesFolderName), FileAccess::kNamesIn,
                                  Links::kNotFollowed, &bases);
      if (!bases_open) continue;
    }
    RemoveFileIn(bases, name);
  }
}

}  // namespace

std::vector<std::string> OutputStates::Open(const std::vector<SourceFile>& files, bool dry_run,
                                            LockWait wait, bool* refused) {
  *refused = false;
  std::vector<std::string> errors;
  for (const SourceFile& file : files) {
    if (!file.error.empty() || !file.skipped.empty() || file.standard_input) continue;
    Directory& directory = directories_[file.output_directory];
    directory.place = file.output_place;
    directory.shown = file.output_directory;
  }
  std::set<const Directory*> unreachable;
  if (!dry_run) {
    struct Lock {
      FileId id;
      const Directory* directory;
      File file;
    };
    std::vector<Lock> locks;
    for (const auto& [shown, directory] : directories_) {
      const RootedPath folder = StateFolder(directory.place);
      const RootedPath path = StatePath(directory.place, kStateLockName);
      File file;
      SystemError error = MakeDirectoriesBelow(folder);
      if (!error) error = OpenLockFile(path, &file);
      FileInfo info;
      if (!error) error = file.Info(&info);
      if (error) {
        // Reported once: the manifest beside it is not read either.
        errors.push_back(FormatFileError(path.Whole(), ErrorText(error)));
        unreachable.insert(&directory);
        continue;
      }
      locks.push_back({info.id, &directory, std::move(file)});
    }
    std::sort(locks.begin(), locks.end(), [](const Lock& a, const Lock& b) { return a.id < b.id; });
    for (Lock& lock : locks) {
      const std::string& shown = lock.directory->shown.empty() ? "." : lock.directory->shown;
      SystemError error = LockFile(lock.file, LockWait::kDoNotWait);
      if (error.kind() == ErrorKind::kBusy) {
        if (wait == LockWait::kDoNotWait) {
          errors.push_back(FormatFileError(
              shown, "another prg2zarvo run is converting into it (--no-wait: not waiting)"));
          *refused = true;
          return errors;
        }
        PrintError(FormatFileError(shown, "waiting for another prg2zarvo run to finish with it") +
                   "\n");
        error = LockFile(lock.file, LockWait::kWait);
      }
      if (error) {
        errors.push_back(FormatFileError(shown, ErrorText(error)));
        continue;
      }
      locks_.push_back(std::move(lock.file));
      RemoveAbandoned(*lock.directory);
    }
    locks_held_ = locks_.size();
  }
  // Read only now, under the locks: another run may have written them
  // while this one waited.
  for (auto& [shown, directory] : directories_) {
    if (unreachable.count(&directory) > 0) continue;
    std::string failed_path;
    const SystemError error =
        LoadManifest(directory.place, &directory.read, &directory.older, &failed_path);
    if (error) errors.push_back(FormatFileError(JoinPath(shown, failed_path), ErrorText(error)));
    // Moved into the state folder by the next save.
    if (directory.older && !dry_run) directory.saved = false;
  }
  return errors;
}

// Every run that writes into the directory holds its lock, and every other
// maker of a temporary file holds that file: under the lock, a temporary
// file no process holds was left by a run that was stopped. The state
// folder's files and the bases are made under the lock too.
void OutputStates::RemoveAbandoned(const Directory& directory) {
  std::size_t removed = 0;
  for (const RootedPath& place : {directory.place, StateFolder(directory.place),
                                  StatePath(directory.place, kBasesFolderName)}) {
    std::size_t removed_here = 0;
    // A directory that cannot be listed keeps what it holds; the run meets
    // it again where it matters.
    RemoveAbandonedTemporaryFiles(place, &removed_here);
    removed += removed_here;
  }
  if (removed == 0) return;
  notes_.push_back(FormatFileError(directory.shown.empty() ? "." : directory.shown,
                                   "removed " + std::to_string(removed) +
                                       (removed == 1 ? " temporary file" : " temporary files") +
                                       " left by a run that was stopped"));
}

const Manifest* OutputStates::Find(const std::string& directory) const {
  const auto it = directories_.find(directory);
  return it == directories_.end() ? nullptr : &it->second.read;
}

void OutputStates::Record(const std::string& directory, const std::string& name,
                          std::uint64_t hash) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = directories_.find(directory);
  if (it == directories_.end()) return;
  it->second.recorded[name] = hash;
  it->second.saved = false;
}

bool OutputStates::PutInPlace(const std::string& directory, const std::string& name,
                              std::optional<std::uint64_t> hash,
                              const std::function<bool()>& put_in_place) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_) return false;
  if (!put_in_place() || !hash) return true;
  const auto it = directories_.find(directory);
  if (it != directories_.end()) {
    it->second.recorded[name] = *hash;
    it->second.saved = false;
  }
  return true;
}

std::vector<std::string> OutputStates::Save(unsigned mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  return SaveLocked(mode);
}

void OutputStates::StopAndSave(unsigned mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  for (const std::string& error : SaveLocked(mode)) PrintError(error + "\n");
}

std::vector<std::string> OutputStates::SaveLocked(unsigned mode) {
  std::vector<Manifest> merged;
  std::vector<Directory*> changed;
  for (auto& [shown, directory] : directories_) {
    if (directory.saved) continue;
    Manifest manifest = directory.read;
    for (const auto& [name, hash] : directory.recorded) manifest.Record(name, hash);
    DropOutputsGone(directory.place, manifest);
    merged.push_back(std::move(manifest));
    changed.push_back(&directory);
  }
  std::vector<ManifestToSave> to_save;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    to_save.push_back({changed[i]->place, changed[i]->shown, &merged[i], changed[i]->older});
  }
  // A manifest decides what may be overwritten, so it gets no more write
  // permission than the outputs it describes.
  std::vector<std::string> errors = SaveManifests(to_save, mode);
  for (Directory* directory : changed) {
    directory->saved = true;
    directory->older = false;
  }
  return errors;
}

}  // namespace prg2zarvo
