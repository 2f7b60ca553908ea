// The state prg2zarvo keeps in each output directory for a run: the
// manifest of the outputs it wrote there, the records the run adds to it,
// and the lock that keeps a second run from changing the same state at
// the same time. A saved manifest drops the records (and the bases) of
// outputs that are no longer there.
#ifndef PRG2ZARVO_BATCH_STATE_OUTPUT_STATE_H_
#define PRG2ZARVO_BATCH_STATE_OUTPUT_STATE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/state/manifest_writer.h"
#include "platform/disk.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "state/manifest.h"

namespace prg2zarvo {

class OutputStates {
 public:
  // Keeps the state in the files of `disk`.
  explicit OutputStates(Disk& disk = SystemDisk()) : disk_(disk) {}
  OutputStates(const OutputStates&) = delete;
  OutputStates& operator=(const OutputStates&) = delete;
  ~OutputStates() { LetGo(); }

  // Takes the lock of every output directory of `files` (none with
  // `dry_run`, which changes no state), all of them in one order in every
  // run so that two runs never wait for each other in a circle, waiting
  // for a run that holds one (after saying so on standard error) unless
  // `wait` is kDoNotWait; then reads their manifests. Directories named
  // in two ways (a link, an absolute and a relative path) are one: locked
  // once, with one manifest. Returns the error lines; `*refused` tells
  // that a lock was held by another run and not waited for, and nothing
  // was read. A directory whose state cannot be read (see Unusable) is left
  // as it is. Under each other lock taken, removes the temporary files
  // that runs stopped by SIGKILL (or a crash) left in the directory, its
  // state folder and its bases, and says so in notes().
  // The directories of `also` (entries that name an output directory and no
  // file, see FindEmptyOutputDirectories) are locked and read with them.
  std::vector<std::string> Open(SourceFileRange files, bool dry_run, LockWait wait, bool* refused,
                                SourceFileRange also = {nullptr, 0});

  // Saves as Save does, then lets go of the locks and forgets the
  // directories, so that Open can take those of other files.
  std::vector<std::string> Close(unsigned mode);

  // The manifest of DIRECTORY (a SourceFile's output_directory) as it was
  // read; null when there is none. It does not change while jobs run.
  const Manifest* Find(const std::string& directory) const;

  // Whether the state of DIRECTORY could not be read (Open reported why):
  // nothing may be written there, lest what it recorded be lost.
  bool Unusable(const std::string& directory) const;

  // Records that the output NAME of DIRECTORY holds bytes of `record`.
  // Safe from any thread.
  void Record(const std::string& directory, const std::string& name, const ManifestRecord& record);

  // Runs `put_in_place`, which puts the output NAME of DIRECTORY in place,
  // and when it returns true records `record` (when given) as Record does,
  // with no save in between, so that a saved manifest names every output
  // put in place before it. Returns false without running it once
  // StopAndSave was called. Safe from any thread.
  bool PutInPlace(const std::string& directory, const std::string& name,
                  const std::optional<ManifestRecord>& record,
                  const std::function<bool()>& put_in_place);

  // Writes the manifests that have new records (see SaveManifests) and
  // returns the error lines. Safe from any thread, and more than once.
  std::vector<std::string> Save(unsigned mode);

  // Saves as Save does; after it, PutInPlace puts nothing in place. For a
  // run that is being stopped.
  void StopAndSave(unsigned mode);

  // The files the state is kept in, for what reads state beside it.
  Disk& disk() const { return disk_; }

  // The lock files held open.
  std::size_t locks_held() const { return locks_held_; }

  // What Open removed, a line for each directory where it removed any.
  const std::vector<std::string>& notes() const { return notes_; }
  // The records Open left out of the manifests it read, a warning line for
  // each.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  struct Directory {
    RootedPath place;
    std::string shown;  // as SourceFile::output_directory names it
    Manifest read;      // as read; not changed once jobs run
    std::map<std::string, ManifestRecord> recorded;
    bool saved = true;             // no record since the last save
    bool older = false;            // read from the older place, not yet saved in the state folder
    bool usable = true;            // its state was read
    bool add_ignore_file = false;  // its state folder has no .gitignore
  };
  // The directory that DIRECTORY names, another name's when both name the
  // same one; null when the run has none of that name.
  Directory* Named(const std::string& directory);
  const Directory* Named(const std::string& directory) const;
  std::vector<std::string> SaveLocked(unsigned mode);
  // Lets go of the locks held.
  void LetGo();
  void RemoveAbandoned(const Directory& directory);

  Disk& disk_;
  std::map<std::string, Directory> directories_;
  // The names of directories named before in another way, with that way.
  std::map<std::string, std::string> aliases_;
  std::vector<std::unique_ptr<DiskLock>> locks_;
  std::size_t locks_held_ = 0;
  std::vector<std::string> notes_;
  std::vector<std::string> warnings_;
  mutable std::mutex mutex_;  // guards `recorded`, `saved` and `stopped_`
  bool stopped_ = false;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_STATE_OUTPUT_STATE_H_
