// The manifest of an output directory: the content hash of the text
// prg2zarvo generated for each output there (its base), so that an output
// changed since (by the people who finish the conversion by hand) is known
// as edited.
//
// One file, "manifest", in the state folder (".prg2zarvo") of each directory
// that receives outputs. It is text: a header line, then one line per
// output, "xxh64:HASH  NAME", sorted by name; a backslash, carriage return or
// line feed in NAME is written as \\, \r or \n. A manifest of the older
// place, ".prg2zarvo-manifest" in the directory itself, is read where the
// state folder holds none, and removed once its records are saved in the
// folder.
#ifndef PRG2ZARVO_BATCH_MANIFEST_H_
#define PRG2ZARVO_BATCH_MANIFEST_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// Where an output directory keeps prg2zarvo's state, below the directory:
// the lock, the manifest, and the folder of bases.
inline constexpr std::string_view kStateFolderName = ".prg2zarvo";
inline constexpr std::string_view kStateLockName = "lock";
inline constexpr std::string_view kManifestName = "manifest";
inline constexpr std::string_view kBasesFolderName = "bases";
// The manifest's place before the state folder held it.
inline constexpr std::string_view kOlderManifestName = ".prg2zarvo-manifest";

// The state folder of DIRECTORY, and its file or folder NAME.
RootedPath StateFolder(const RootedPath& directory);
RootedPath StatePath(const RootedPath& directory, std::string_view name);
// The same as shown in messages, DIRECTORY as SourceFile::output_directory
// names it.
std::string ShownStatePath(const std::string& directory, std::string_view name);

class Manifest {
 public:
  // The hash recorded for the output NAME of the directory.
  std::optional<std::uint64_t> Find(const std::string& name) const;
  void Record(const std::string& name, std::uint64_t hash);

  std::string Serialize() const;
  // Reads what Serialize wrote. Lines it cannot read are ignored, so that a
  // damaged manifest only makes its outputs count as not written by
  // prg2zarvo. Returns false when the header is missing.
  bool Parse(std::string_view text);

  bool empty() const { return entries_.empty(); }
  // The names recorded, in order.
  std::vector<std::string> Names() const;
  void Drop(const std::string& name) { entries_.erase(name); }

 private:
  std::map<std::string, std::uint64_t> entries_;
};

// Loads the manifest of DIR as a state file (ReadStateFile: a link, a FIFO
// or a device in its place is refused, and the size is bounded), from the
// older place when the state folder holds none (`*older` tells so). A
// missing file gives an empty manifest and no error; a file that exists and
// cannot be read, the failure, with `*failed_path` the path below DIR that
// failed.
SystemError LoadManifest(const RootedPath& directory, Manifest* manifest, bool* older,
                         std::string* failed_path);

// A directory's manifest to save: `shown` is the directory as named in an
// error line.
struct ManifestToSave {
  RootedPath directory;
  std::string shown;
  const Manifest* manifest;
  // The manifest was read from the older place: removed from there once
  // saved.
  bool older = false;
};

// Replaces the manifests of several directories, each atomically, all at
// once: each is written to a temporary file in its directory, then the file
// systems are flushed (with them whatever was written before, such as the
// outputs they name), then each is renamed over the old one and the renames
// are flushed. Returns the error lines ("prg2zarvo: DIR/.prg2zarvo/manifest:
// reason") of those that could not be replaced.
std::vector<std::string> SaveManifests(const std::vector<ManifestToSave>& manifests, unsigned mode);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_MANIFEST_H_
