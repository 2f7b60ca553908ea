// A complete file under a name of its own beside its target, waiting to be
// renamed over it (see Disk for the renames).
#ifndef PRG2ZARVO_PLATFORM_STAGED_FILE_H_
#define PRG2ZARVO_PLATFORM_STAGED_FILE_H_

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// What a file made to replace another is, to the code that writes it and
// puts it in place: its target, and while it is open, the file to write
// and read back. Each Disk renames only the staged files of its own kind
// (the system's: TemporaryFile). Removed unless renamed.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
  virtual const RootedPath& target() const = 0;
  // The file to write, open until Complete or Discard.
  virtual DiskFile& file() = 0;
  // Gives the complete file `permissions` and closes it, for a rename once
  // its file system was flushed.
  virtual SystemError Complete(unsigned permissions) = 0;
  // Removes the file.
  virtual void Discard() = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_STAGED_FILE_H_
