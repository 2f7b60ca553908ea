// Outputs whose sources are gone (deleted, or renamed): they are kept as
// they are, recorded as before, and listed as orphaned, so that neither
// the work in them nor the fact that nothing converts them any more goes
// unseen.
#ifndef PRG2ZARVO_BATCH_STATE_ORPHANS_H_
#define PRG2ZARVO_BATCH_STATE_ORPHANS_H_

#include <optional>
#include <string>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/state/output_state.h"

namespace prg2zarvo {

// The name of the source an output named NAME is converted from (NAME.pgm
// from NAME.prg, each letter of the extension keeping its case); nullopt
// for a name that is no output's.
std::optional<std::string> SourceNameOf(const std::string& output_name);

// The outputs recorded in the manifests `states` read for the output
// directories of `files` that no file of `files` converts, whose output is
// still there, and whose source is in none of the directories the files
// converted into that output directory come from: an entry for each, in
// the order of their directories and names, with `orphaned` set, `path`
// the source as it was named and the output's fields those of the output.
// The output directories of `empty` (see FindEmptyOutputDirectories), which
// receive no file, are looked at too, their sources sought in the folders
// the entries name.
std::vector<SourceFile> FindOrphans(SourceFileRange files, const OutputStates& states,
                                    SourceFileRange empty = {nullptr, 0});

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_STATE_ORPHANS_H_
