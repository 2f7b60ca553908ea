/*
 * Keeps a copy of an output under the next free number beside it. The copy is staged and given its
 * permissions first, and takes its final name last, so that name never shows a half-written copy.
 * The number comes from one listing of the directory and then moves up while names turn out to be
 * taken.
 */
#include "state/kept_copies.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"

namespace prg2zarvo {

namespace {

// The number of the kept copy of NAME that ENTRY is, or 0.
long KeptNumber(const std::string& name, const std::string& entry) {
  // The 4 stands for ".~", one digit and "~": for the name "a.p", the entry "a.p.~12~" gives 12
  // and "a.p.~~" is too short.
  if (entry.size() < name.size() + 4 || entry.compare(0, name.size(), name) != 0 ||
      entry.compare(name.size(), 2, ".~") != 0 || entry.back() != '~') {
    return 0;
  }
  long n = 0;
  for (std::size_t i = name.size() + 2; i + 1 < entry.size(); ++i) {
    // Testing `n` before it grows keeps it at 1000009 or less, so a long row of digits cannot
    // overflow a long.
    if (entry[i] < '0' || entry[i] > '9' || n > kMostKeptCopies) return 0;
    n = n * 10 + (entry[i] - '0');
  }
  return n;
}

}  // namespace

std::string KeptName(const std::string& name, long n) {
  return name + ".~" + std::to_string(n) + "~";
}

long NextKeptNumber(Disk& disk, const RootedPath& directory, const std::string& name) {
  std::unique_ptr<DiskFolder> listing;
  std::vector<DirectoryEntry> entries;
  if (disk.OpenFolder(directory, FileAccess::kDirectory, &listing)) return 1;
  // A listing that fails part way still names what it found.
  disk.List(*listing, &entries);
  long highest = 0;
  for (const DirectoryEntry& entry : entries) {
    highest = std::max(highest, KeptNumber(name, entry.name));
  }
  return highest + 1;
}

SystemError KeepNumberedCopy(const RootedPath& output, std::string* kept) {
  return KeepNumberedCopy(SystemDisk(), output, kept);
}

SystemError KeepNumberedCopy(Disk& disk, const RootedPath& output, std::string* kept) {
  std::unique_ptr<DiskFile> edited;
  SystemError error =
      disk.OpenToRead(output, FileAccess::kReadWithoutWaiting, Links::kNotFollowed, &edited);
  FileInfo info;
  if (!error) error = edited->Info(&info);
  if (!error && info.kind != FileKind::kRegular) error = SystemError(ErrorKind::kNotRegularFile);
  std::unique_ptr<DiskFolder> directory;
  if (!error) error = disk.OpenFolder(output.Parent(), FileAccess::kNamesIn, &directory);
  std::unique_ptr<StagedFile> copy;
  if (!error) error = disk.StartStaging(output, directory.get(), &copy);
  if (!error) error = disk.Copy(*edited, copy->file());
  // Execute and set-id bits are dropped: 0755 becomes 0644.
  if (!error) error = copy->file().SetPermissions(info.permissions & 0666);
  if (error) return error;
  // A copy another process keeps meanwhile takes the number: the next is
  // tried.
  for (long n = NextKeptNumber(disk, output.Parent(), output.Name()); n <= kMostKeptCopies; ++n) {
    bool taken = false;
    *kept = KeptName(output.Name(), n);
    error = disk.RenameToNewName(*copy, *directory, *kept, &taken);
    if (error || !taken) return error;
  }
  // The last name tried belongs to another file, so it is not handed back.
  kept->clear();
  return SystemError(ErrorKind::kTooManyFiles);
}

}  // namespace prg2zarvo
