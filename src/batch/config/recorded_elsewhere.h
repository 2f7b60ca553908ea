// A source whose output is recorded in another place below the output
// root: a run that named it in another way (an operand above or below the
// one named now, or from another directory) put its output there, maybe
// edited since. Converting it again into a second place would leave the
// edits behind unmerged, so it is reported instead.
#ifndef PRG2ZARVO_BATCH_CONFIG_RECORDED_ELSEWHERE_H_
#define PRG2ZARVO_BATCH_CONFIG_RECORDED_ELSEWHERE_H_

#include <string>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/config/run_settings.h"

namespace prg2zarvo {

// For each of `files` whose output goes below `run`'s output directory and
// has no record in its own directory's manifest, looks for a record of an
// output of its name in the places any naming of the source would have put
// it: below the output directory, each tail of the path of the source's
// directory ("", "exe", "shop/exe", "app/shop/exe", ...). Where one such
// output is recorded and still there, marks the file skipped with the
// reason, naming that output. Manifests are only read, as data.
void SkipOutputsRecordedElsewhere(std::vector<SourceFile>& files, const RunSettings& run);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_RECORDED_ELSEWHERE_H_
