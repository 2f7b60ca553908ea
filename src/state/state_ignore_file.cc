/*
 * Supplies the text of the state folder's ignore file and tells whether that file is absent.
 */
#include "state/state_ignore_file.h"

#include <string>

#include "platform/file.h"
#include "platform/temporary_file.h"
#include "state/manifest.h"

namespace prg2zarvo {

std::string_view StateIgnoreFileText() {
  // Static, because the view returned points into it.
  static const std::string kText =
      "# prg2zarvo's state: commit the manifest and the bases (the text each output\n"
      "# was converted to, which later runs merge hand edits with); the lock and the\n"
      "# temporary files belong to a run.\n"
      "/" +
      std::string(kStateLockName) + "\n" + std::string(kTemporaryFilePrefix) + "*\n";
  return kText;
}

bool StateIgnoreFileMissing(Disk& disk, const RootedPath& directory) {
  FileInfo info;
  // Any other error, even kPathNotFound for the folder itself, counts as not missing.
  return disk.DescribePath(StatePath(directory, kStateIgnoreFileName), &info).kind() ==
         ErrorKind::kNotFound;
}

}  // namespace prg2zarvo
