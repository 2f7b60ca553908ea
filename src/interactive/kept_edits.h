// The interactive run replaces the output it is asked for, as it always
// has; where a batch run's state beside that output shows it was edited by
// hand since, the edit is kept as a numbered copy first.
#ifndef PRG2ZARVO_INTERACTIVE_KEPT_EDITS_H_
#define PRG2ZARVO_INTERACTIVE_KEPT_EDITS_H_

#include <memory>

#include "platform/files.h"

namespace prg2zarvo {

// `files`, whose OpenForWriting first copies an output that its directory's
// state records as edited to NAME.~N~ beside it (see KeepNumberedCopy); a
// copy that cannot be made fails the opening, and the output stays.
std::unique_ptr<FileSystem> KeepingEdits(std::unique_ptr<FileSystem> files);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_INTERACTIVE_KEPT_EDITS_H_
