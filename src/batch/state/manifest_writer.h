// Saving the manifests of the output directories a run wrote into.
#ifndef PRG2ZARVO_BATCH_STATE_MANIFEST_WRITER_H_
#define PRG2ZARVO_BATCH_STATE_MANIFEST_WRITER_H_

#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/paths.h"
#include "state/manifest.h"

namespace prg2zarvo {

// A directory's manifest to save: `shown` is the directory as named in an
// error line.
struct ManifestToSave {
  RootedPath directory;
  std::string shown;
  const Manifest* manifest;
  // The manifest was read from the older place: removed from there once
  // saved.
  bool older = false;
  // The state folder has no .gitignore: one is written with the manifest.
  bool add_ignore_file = false;
};

// Replaces the manifests of several directories, each atomically, all at
// once: each is written to a temporary file in its directory, then the file
// systems are flushed (with them whatever was written before, such as the
// outputs they name), then each is renamed over the old one and the renames
// are flushed. A .gitignore that a state folder lacks is written alongside,
// the same way, and renamed ahead of the manifest. Returns the error lines ("prg2zarvo:
// DIR/.prg2zarvo/manifest: reason") of those that could not be replaced.
// Every file operation goes through `disk`.
std::vector<std::string> SaveManifests(const std::vector<ManifestToSave>& manifests, unsigned mode,
                                       Disk& disk);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_STATE_MANIFEST_WRITER_H_
