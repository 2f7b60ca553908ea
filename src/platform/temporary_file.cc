// What temporary files do alike on every platform: their names, their
// creation and renames over the platform's Place, the commit that
// completes and renames one, and a file replaced through one. Built on the
// platform's interfaces alone, into each platform's implementation.
#include "platform/temporary_file.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "platform/temporary_file_place.h"

namespace prg2zarvo {

// Makes a temporary file beside its target and moves it to its final name. Both forms of Create
// obtain a Place and meet in CreateIn, which registers a fresh name, creates the file and stores
// its name, key and directory identity in the object. The caller then writes through file(), and
// Commit or one of the renames uses that stored state to finish. Errors pass along as values: once
// one is set, the later steps are skipped and the file is discarded.
std::string NewTemporaryFileName(std::uint64_t process_id) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (process_id << 40) ^ (counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL);
  // splitmix64's finaliser spreads every input bit over the output.
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string name(kTemporaryFilePrefix);
  // Takes base-62 digits from the low end: were x 125, the characters would be 1, 2 and then four
  // zeros.
  for (std::size_t i = 0; i < kTemporaryFileRandomCharacters; ++i) {
    name += kAlphabet[x % 62];
    x /= 62;
  }
  return name;
}

namespace {

// Names tried before a new temporary file is given up.
constexpr int kTries = 100;

}  // namespace

TemporaryFile::~TemporaryFile() { Discard(); }

SystemError TemporaryFile::Create(const RootedPath& target) {
  std::unique_ptr<Place> place;
  const SystemError error = OpenPlace(target, &place);
  return error ? error : CreateIn(target, *place);
}

SystemError TemporaryFile::Create(const RootedPath& target, const File& directory) {
  std::unique_ptr<Place> place;
  const SystemError error = UsePlace(directory, &place);
  return error ? error : CreateIn(target, *place);
}

SystemError TemporaryFile::CreateIn(const RootedPath& target, const Place& place) {
  // An object used again gives up its earlier file before the fields that describe it are
  // overwritten.
  Discard();
  target_ = target;
  SystemError error = place.Id(&directory_);
  if (error) return error;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::string name = NewTemporaryFileName(ProcessId());
    const std::uint64_t key = place.Register(target, name);
    bool taken = false;
    error = place.CreateHeld(name, &file_, &taken);
    if (!error) {
      name_ = std::move(name);
      key_ = key;
      return SystemError();
    }
    // This attempt made no file, so its name must leave the registry: a signal could otherwise
    // remove a file of that name that is not ours.
    Unregister(key);
    // Only a name collision is worth another try; after kTries of them the last error is returned.
    if (!taken) return error;
  }
  return error;
}

SystemError TemporaryFile::Rename() {
  std::unique_ptr<Place> place;
  // Keeps the lock until this function returns, thus past the rename, although file_ itself is
  // closed first.
  File hold;
  SystemError error = CloseHolding(file_, &hold);
  if (!error) error = OpenPlace(target_, &place);
  return RenameIn(error, place.get());
}

SystemError TemporaryFile::Rename(const File& directory) {
  std::unique_ptr<Place> place;
  File hold;
  SystemError error = CloseHolding(file_, &hold);
  if (!error) error = UsePlace(directory, &place);
  return RenameIn(error, place.get());
}

SystemError TemporaryFile::RenameIn(SystemError error, const Place* place) {
  FileId directory;
  // `place` may be null when an error came in, so each use of it is behind this check.
  if (!error) error = place->Id(&directory);
  // The directory was moved away and another put in its place: the file is
  // not there to be renamed.
  if (!error && directory != directory_) error = SystemError(ErrorKind::kPathNotFound);
  if (!error) error = place->Replace(name_, target_.Name());
  if (error) {
    Discard();
    return error;
  }
  Renamed();
  return SystemError();
}

SystemError TemporaryFile::RenameToNewName(const File& directory, const std::string& name,
                                           bool* taken) {
  *taken = false;
  std::unique_ptr<Place> place;
  File hold;
  SystemError error = CloseHolding(file_, &hold);
  if (!error) error = UsePlace(directory, &place);
  return RenameToNewNameIn(error, place.get(), name, taken);
}

SystemError TemporaryFile::RenameToNewNameIn(SystemError error, const Place* place,
                                             const std::string& name, bool* taken) {
  FileId id;
  if (!error) error = place->Id(&id);
  if (!error && id != directory_) error = SystemError(ErrorKind::kPathNotFound);
  if (!error) error = place->RenameUnlessTaken(name_, name, taken);
  // Tested before `error`, since a taken name may come with one. The file stays registered under
  // its temporary name, ready for another try.
  if (*taken) return SystemError();
  if (error) {
    Discard();
    return error;
  }
  Renamed();
  return SystemError();
}

void TemporaryFile::Renamed() {
  // Zeroes the key as it is handed over, so that the entry is not unregistered a second time.
  Unregister(std::exchange(key_, 0));
  name_.clear();
}

SystemError TemporaryFile::Commit(unsigned permissions, Durability durability) {
  SystemError error = file_.SetPermissions(permissions);
  // Comes after the permissions and before the rename, so that the target's name never leads to
  // unflushed content.
  if (!error && durability == Durability::kSynced) error = file_.FlushToDisk();
  if (!error) error = Rename();
  if (error) {
    // Needed when one of the first two steps fails; a failed Rename has already discarded the
    // file.
    Discard();
    return error;
  }
  // An error from here means that the target is already replaced, but its new directory entry may
  // not survive a crash.
  return durability == Durability::kSynced ? SyncDirectory(target_.Parent()) : SystemError();
}

SystemError ReplaceFileAtomically(const RootedPath& path, std::string_view content,
                                  unsigned permissions, Durability durability) {
  TemporaryFile temporary;
  const SystemError error = temporary.Create(path);
  if (error) return error;
  // The error is copied out before `temporary` is destroyed, which removes the partly written
  // file.
  if (!temporary.file().Write(content.data(), content.size())) return temporary.file().error();
  return temporary.Commit(permissions, durability);
}

}  // namespace prg2zarvo
