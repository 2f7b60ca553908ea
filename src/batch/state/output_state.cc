#include "batch/state/output_state.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "batch/config/printing.h"
#include "batch/core/file_error.h"
#include "batch/core/name_quoting.h"
#include "platform/directory.h"
#include "platform/temporary_file.h"
#include "state/state_ignore_file.h"

namespace prg2zarvo {

namespace {

// Drops from `manifest` the records of outputs no longer in `directory`, and
// their bases: a person removed them, and a new conversion there starts
// afresh. The bases removed are those found in the bases folder, never a
// name read from a file. A base that cannot be removed stays, unused.
void DropOutputsGone(Disk& disk, const RootedPath& directory, Manifest& manifest) {
  std::unique_ptr<DiskFolder> opened;
  if (disk.OpenFolder(directory, FileAccess::kNamesIn, &opened)) return;
  const auto gone = [&disk, &opened](const std::string& name) {
    FileInfo info;
    return disk.Describe(*opened, name, &info).kind() == ErrorKind::kNotFound;
  };
  for (const std::string& name : manifest.Names()) {
    if (gone(name)) manifest.Drop(name);
  }
  std::unique_ptr<DiskFolder> bases;
  if (disk.OpenFolder(StatePath(directory, kBasesFolderName), FileAccess::kDirectory, &bases)) {
    return;
  }
  // A listing that fails part way still names what it found.
  std::vector<DirectoryEntry> entries;
  disk.List(*bases, &entries);
  for (const DirectoryEntry& entry : entries) {
    if (entry.error || entry.info.kind == FileKind::kDirectory || IsTemporaryFileName(entry.name) ||
        !gone(entry.name)) {
      continue;
    }
    disk.RemoveIn(*bases, entry.name);
  }
}

// DIRECTORY as messages name it.
const std::string& Shown(const std::string& directory) {
  static const std::string kCurrent = ".";
  return directory.empty() ? kCurrent : directory;
}

}  // namespace

std::vector<std::string> OutputStates::Open(SourceFileRange files, bool dry_run, LockWait wait,
                                            bool* refused, SourceFileRange also) {
  *refused = false;
  std::vector<std::string> errors;
  std::map<std::string, RootedPath> named;
  for (const SourceFile& file : files) {
    if (!file.error.empty() || !file.skipped.empty() || file.standard_input) continue;
    named.emplace(file.output_directory, file.output_place);
  }
  for (const SourceFile& entry : also) named.emplace(entry.output_directory, entry.output_place);
  struct Lock {
    FileId id;
    Directory* directory;
    std::unique_ptr<DiskLock> file;
  };
  std::vector<Lock> locks;
  // Made apart and put in place at the end, under the mutex: a run being
  // stopped saves the directories it has meanwhile.
  std::map<std::string, Directory> opened;
  std::map<std::string, std::string> aliases;
  std::vector<std::unique_ptr<DiskLock>> held;
  const auto publish = [&] {
    std::lock_guard<std::mutex> guard(mutex_);
    directories_ = std::move(opened);
    aliases_ = std::move(aliases);
    locks_ = std::move(held);
    locks_held_ = locks_.size();
  };
  // The first name of each directory met; an output directory that does
  // not exist yet (in a dry run) is known by its name alone.
  std::map<FileId, std::string> first_names;
  for (const auto& [shown, place] : named) {
    std::unique_ptr<DiskLock> file;
    FileInfo info;
    bool known = false;
    if (!dry_run) {
      const RootedPath path = StatePath(place, kStateLockName);
      SystemError error = disk_.MakeDirectories(StateFolder(place));
      if (!error) error = disk_.OpenLock(path, &file);
      if (!error) error = file->Info(&info);
      if (error) {
        // Reported once: the manifest beside it is not read either.
        errors.push_back(FormatFileError(path.Whole(), ErrorText(error)));
        Directory& directory = opened[shown];
        directory.place = place;
        directory.shown = shown;
        directory.usable = false;
        continue;
      }
      known = true;
    } else {
      known = !disk_.DescribePath(place, &info) && info.kind == FileKind::kDirectory;
    }
    if (known) {
      const auto [it, first] = first_names.emplace(info.id, shown);
      if (!first) {
        aliases[shown] = it->second;
        continue;
      }
    }
    Directory& directory = opened[shown];
    directory.place = place;
    directory.shown = shown;
    if (!dry_run) locks.push_back({info.id, &directory, std::move(file)});
  }
  auto load = [&](Directory& directory) {
    LoadedManifest loaded = LoadManifest(disk_, directory.place);
    const std::string path = JoinPath(directory.shown, loaded.path);
    if (!loaded.failure.empty()) {
      errors.push_back(FormatFileError(path, loaded.failure + "; nothing is converted into " +
                                                 PrintableName(Shown(directory.shown)) +
                                                 " until it is mended or removed"));
      directory.usable = false;
      return;
    }
    for (long line : loaded.dropped) {
      warnings_.push_back(
          FormatFileError(path + ":" + std::to_string(line),
                          "warning: not a record of an output in the directory; left out"));
    }
    directory.read = std::move(loaded.manifest);
    directory.older = loaded.older;
    // Moved into the state folder by the next save.
    if (directory.older && !dry_run) directory.saved = false;
  };
  if (dry_run) {
    for (auto& [shown, directory] : opened) {
      if (directory.usable) load(directory);
    }
    publish();
    return errors;
  }
  std::sort(locks.begin(), locks.end(), [](const Lock& a, const Lock& b) { return a.id < b.id; });
  for (Lock& lock : locks) {
    const std::string& shown = Shown(lock.directory->shown);
    SystemError error = lock.file->Take(LockWait::kDoNotWait);
    if (error.kind() == ErrorKind::kBusy) {
      if (wait == LockWait::kDoNotWait) {
        errors.push_back(FormatFileError(
            shown, "another prg2zarvo run is converting into it (--no-wait: not waiting)"));
        *refused = true;
        publish();
        return errors;
      }
      const std::uint64_t holder = lock.file->Holder();
      PrintError(FormatFileError(shown, "waiting for another prg2zarvo run" +
                                            (holder != 0 ? " (pid " + std::to_string(holder) + ")"
                                                         : std::string()) +
                                            " to finish with it") +
                 "\n");
      error = lock.file->Take(LockWait::kWait);
    }
    if (error) {
      errors.push_back(FormatFileError(shown, ErrorText(error)));
      lock.directory->usable = false;
      continue;
    }
    lock.file->NoteHolder();
    held.push_back(std::move(lock.file));
    // Read only now, under the lock: another run may have written it while
    // this one waited.
    load(*lock.directory);
    if (lock.directory->usable) RemoveAbandoned(*lock.directory);
    // A state folder gets its .gitignore with the next save of its manifest.
    if (lock.directory->usable && StateIgnoreFileMissing(disk_, lock.directory->place)) {
      lock.directory->add_ignore_file = true;
      lock.directory->saved = false;
    }
  }
  publish();
  return errors;
}

std::vector<std::string> OutputStates::Close(unsigned mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> errors = SaveLocked(mode);
  directories_.clear();
  aliases_.clear();
  LetGo();
  return errors;
}

void OutputStates::LetGo() {
  for (std::unique_ptr<DiskLock>& lock : locks_) lock->ForgetHolder();
  locks_.clear();
  locks_held_ = 0;
}

OutputStates::Directory* OutputStates::Named(const std::string& directory) {
  const auto alias = aliases_.find(directory);
  const auto it = directories_.find(alias == aliases_.end() ? directory : alias->second);
  return it == directories_.end() ? nullptr : &it->second;
}

const OutputStates::Directory* OutputStates::Named(const std::string& directory) const {
  return const_cast<OutputStates*>(this)->Named(directory);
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
    disk_.RemoveAbandonedTemporaryFiles(place, &removed_here);
    removed += removed_here;
  }
  if (removed == 0) return;
  notes_.push_back(FormatFileError(Shown(directory.shown),
                                   "removed " + std::to_string(removed) +
                                       (removed == 1 ? " temporary file" : " temporary files") +
                                       " left by a run that was stopped"));
}

const Manifest* OutputStates::Find(const std::string& directory) const {
  const Directory* found = Named(directory);
  return found == nullptr ? nullptr : &found->read;
}

bool OutputStates::Unusable(const std::string& directory) const {
  const Directory* found = Named(directory);
  return found != nullptr && !found->usable;
}

void OutputStates::Record(const std::string& directory, const std::string& name,
                          const ManifestRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  Directory* found = Named(directory);
  if (found == nullptr || !found->usable) return;
  found->recorded[name] = record;
  found->saved = false;
}

bool OutputStates::PutInPlace(const std::string& directory, const std::string& name,
                              const std::optional<ManifestRecord>& record,
                              const std::function<bool()>& put_in_place) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_) return false;
  if (!put_in_place() || !record) return true;
  Directory* found = Named(directory);
  if (found != nullptr && found->usable) {
    found->recorded[name] = *record;
    found->saved = false;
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
    if (directory.saved || !directory.usable) continue;
    Manifest manifest = directory.read;
    for (const auto& [name, record] : directory.recorded) {
      manifest.Record(name, record);
    }
    DropOutputsGone(disk_, directory.place, manifest);
    merged.push_back(std::move(manifest));
    changed.push_back(&directory);
  }
  std::vector<ManifestToSave> to_save;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    to_save.push_back({changed[i]->place, changed[i]->shown, &merged[i], changed[i]->older,
                       changed[i]->add_ignore_file});
  }
  // A manifest decides what may be overwritten, so it gets no more write
  // permission than the outputs it describes.
  std::vector<std::string> errors = SaveManifests(to_save, mode, disk_);
  for (Directory* directory : changed) {
    directory->saved = true;
    directory->older = false;
    directory->add_ignore_file = false;
  }
  return errors;
}

}  // namespace prg2zarvo
