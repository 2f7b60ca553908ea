// The manifest of an output directory: the content hash of the text
// prg2zarvo generated for each output there (its base), so that an output
// changed since (by the people who finish the conversion by hand) is known
// as edited.
//
// One file, "manifest", in the state folder (".prg2zarvo") of each directory
// that receives outputs. It is text: a header line, then one line per
// output, "xxh64:HASH  NAME", sorted by name; a backslash, carriage return or
// line feed in NAME is written as \\, \r or \n. A record may be followed
// by lines of its own that a reader which does not know them leaves out:
// "conflict  NAME" for an output that holds a merge's conflicts, and
// "settings LIST  NAME" for one made with settings that change an output's
// bytes (see state/output_settings.h); a record without one was made with
// the defaults. A manifest of the older
// place, ".prg2zarvo-manifest" in the directory itself, is read where the
// state folder holds none, and removed once its records are saved in the
// folder (see batch/state/manifest_writer.h).
#ifndef PRG2ZARVO_STATE_MANIFEST_H_
#define PRG2ZARVO_STATE_MANIFEST_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "state/output_settings.h"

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

// What a manifest holds of one output.
struct ManifestRecord {
  std::uint64_t hash = 0;
  // The output was written by a merge with conflicts marked in it: it is a
  // conflict while it holds a conflict's start.
  bool conflict = false;
  // The settings the output was made with.
  OutputSettings settings;

  friend bool operator==(const ManifestRecord& a, const ManifestRecord& b) {
    return a.hash == b.hash && a.conflict == b.conflict && a.settings == b.settings;
  }
  friend bool operator!=(const ManifestRecord& a, const ManifestRecord& b) { return !(a == b); }
};

class Manifest {
 public:
  // The hash recorded for the output NAME of the directory.
  std::optional<std::uint64_t> Find(const std::string& name) const;
  // Whether the output NAME was recorded as holding a conflict.
  bool HasConflict(const std::string& name) const;
  // What is recorded of the output NAME; null when nothing is.
  const ManifestRecord* FindRecord(const std::string& name) const;
  void Record(const std::string& name, std::uint64_t hash, bool conflict = false);
  void Record(const std::string& name, const ManifestRecord& record) { entries_[name] = record; }

  std::string Serialize() const;
  // Reads what Serialize wrote. Returns why the text is no manifest this
  // program can use (no header, or the header of another version), empty
  // when it is one. A line it cannot read, and a record whose name is not
  // the name of one file in the directory (a path, "..", a NUL), is left
  // out and its number (from 1) added to `dropped`: a damaged manifest only
  // makes its outputs count as not written by prg2zarvo, and a name read
  // from it never leads anywhere but into its own directory.
  std::string Parse(std::string_view text, std::vector<long>* dropped = nullptr);

  bool empty() const { return entries_.empty(); }
  // The names recorded, in order.
  std::vector<std::string> Names() const;
  void Drop(const std::string& name) { entries_.erase(name); }

 private:
  std::map<std::string, ManifestRecord> entries_;
};

// The manifest of a directory as LoadManifest read it.
struct LoadedManifest {
  Manifest manifest;
  // Read from the older place, beside the outputs.
  bool older = false;
  // The file read (or that failed), as a path below the directory.
  std::string path;
  // Why the state cannot be used: the file cannot be read, is too large or
  // is no manifest of this version. Empty when it can.
  std::string failure;
  // The lines of records left out (see Manifest::Parse).
  std::vector<long> dropped;
};

// Loads the manifest of DIRECTORY as a state file (ReadStateFile: a link,
// a FIFO or a device in its place is refused, and the size is bounded),
// from the older place when the state folder holds none. A missing file
// gives an empty manifest and no failure.
LoadedManifest LoadManifest(const RootedPath& directory);
// The same from the files of `disk`.
LoadedManifest LoadManifest(Disk& disk, const RootedPath& directory);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATE_MANIFEST_H_
