/*
 * Decides whether an output was edited by comparing up to three hashes: the one in the directory's
 * manifest, that of the output as it stands, and, when those differ, that of its base in the state
 * folder. Whatever fails before the base is opened gives false; from there on, a failure gives
 * true.
 */
#include "state/edited_output.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/disk.h"
#include "platform/file.h"
#include "state/content_hash.h"
#include "state/manifest.h"

namespace prg2zarvo {

namespace {

// The content hash of `file` from where it stands to its end.
SystemError HashWhole(DiskFile& file, std::uint64_t* digest) {
  constexpr std::size_t kChunk = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  ContentHash hash;
  for (;;) {
    const long n = file.Read(buffer.get(), kChunk);
    if (n < 0) return file.error();
    if (n == 0) break;
    hash.Update(buffer.get(), static_cast<std::size_t>(n));
  }
  *digest = hash.Digest();
  return SystemError();
}

}  // namespace

bool EditedSinceRecorded(const RootedPath& output) {
  return EditedSinceRecorded(SystemDisk(), output);
}

bool EditedSinceRecorded(Disk& disk, const RootedPath& output) {
  const LoadedManifest loaded = LoadManifest(disk, output.Parent());
  if (!loaded.failure.empty()) return false;
  const std::optional<std::uint64_t> recorded = loaded.manifest.Find(output.Name());
  if (!recorded) return false;
  std::unique_ptr<DiskFile> file;
  FileInfo info;
  if (disk.OpenToRead(output, FileAccess::kReadWithoutWaiting, Links::kNotFollowed, &file) ||
      file->Info(&info) || info.kind != FileKind::kRegular) {
    return false;
  }
  std::uint64_t hash = 0;
  // A SystemError tests true when it holds an error, so an output that cannot be read to its end
  // counts as not edited.
  if (HashWhole(*file, &hash) || hash == *recorded) return false;
  // Put in place with its base before the manifest was saved: not edited.
  std::unique_ptr<DiskFile> base;
  std::uint64_t base_hash = 0;
  // Only a regular base, read whole and equal to the output, turns the answer to false. The tests
  // run left to right, so `base` is used only once opened.
  return disk.OpenToRead(StatePath(output.Parent(), kBasesFolderName).Below(output.Name()),
                         FileAccess::kReadWithoutWaiting, Links::kNotFollowed, &base) ||
         base->Info(&info) || info.kind != FileKind::kRegular || HashWhole(*base, &base_hash) ||
         base_hash != hash;
}

}  // namespace prg2zarvo
