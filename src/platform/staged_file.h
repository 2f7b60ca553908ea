// A complete file under a name of its own beside its target, waiting to be
// renamed over it (see Disk for the renames).
#ifndef PRG2ZARVO_PLATFORM_STAGED_FILE_H_
#define PRG2ZARVO_PLATFORM_STAGED_FILE_H_

#include "platform/paths.h"

namespace prg2zarvo {

// What a file made to replace another is, to the code that puts it in
// place: its target. Each Disk renames only the staged files of its own
// kind (the system's: TemporaryFile). Removed unless renamed.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
  virtual const RootedPath& target() const = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_STAGED_FILE_H_
