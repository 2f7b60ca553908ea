// The manifest of an output directory: the content hash of each output that
// prg2zarvo wrote there, so that an output changed since (by the people who
// finish the conversion by hand) is not overwritten.
//
// One file, ".prg2zarvo-manifest", per directory that receives outputs. It is
// text: a header line, then one line per output, "xxh64:HASH  NAME", sorted
// by name; a backslash, carriage return or line feed in NAME is written as
// \\, \r or \n.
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

inline constexpr std::string_view kManifestName = ".prg2zarvo-manifest";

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

 private:
  std::map<std::string, std::uint64_t> entries_;
};

// Loads DIR/.prg2zarvo-manifest as a state file (ReadStateFile: a link, a
// FIFO or a device in its place is refused, and the size is bounded). A
// missing file gives an empty manifest and no error; a file that exists and
// cannot be read, the failure.
SystemError LoadManifest(const RootedPath& directory, Manifest* manifest);

// A directory's manifest to save: `shown` is the directory as named in an
// error line.
struct ManifestToSave {
  RootedPath directory;
  std::string shown;
  const Manifest* manifest;
};

// Replaces the manifests of several directories, each atomically, all at
// once: each is written to a temporary file in its directory, then the file
// systems are flushed (with them whatever was written before, such as the
// outputs they name), then each is renamed over the old one and the renames
// are flushed. Returns the error lines ("prg2zarvo: DIR/.prg2zarvo-manifest:
// reason") of those that could not be replaced.
std::vector<std::string> SaveManifests(const std::vector<ManifestToSave>& manifests, unsigned mode);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_MANIFEST_H_
