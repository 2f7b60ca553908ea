// Whether an output was changed since prg2zarvo wrote it, as the state
// folder beside it knows: for a writer of outputs that keeps no state of
// its own and must not lose a hand edit all the same.
#ifndef PRG2ZARVO_STATE_EDITED_OUTPUT_H_
#define PRG2ZARVO_STATE_EDITED_OUTPUT_H_

#include "platform/disk.h"
#include "platform/paths.h"

namespace prg2zarvo {

// True when the manifest of OUTPUT's directory holds a record of OUTPUT
// and OUTPUT, a regular file, no longer holds the bytes recorded. False
// when there is no state, no record, or no such file, and when the state
// cannot be read: then nothing says it was edited.
bool EditedSinceRecorded(const RootedPath& output);
// The same on the files of `disk`.
bool EditedSinceRecorded(Disk& disk, const RootedPath& output);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATE_EDITED_OUTPUT_H_
