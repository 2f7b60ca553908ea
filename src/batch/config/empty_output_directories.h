// Output directories that receive no file of a run although they lie in a
// directory operand's output tree and hold prg2zarvo's state: those of a
// folder whose sources have all been deleted. Their outputs are orphans
// too, and would go unseen if only the directories the run writes into
// were looked at.
#ifndef PRG2ZARVO_BATCH_CONFIG_EMPTY_OUTPUT_DIRECTORIES_H_
#define PRG2ZARVO_BATCH_CONFIG_EMPTY_OUTPUT_DIRECTORIES_H_

#include <vector>

#include "batch/config/discovery.h"
#include "batch/config/options.h"
#include "batch/config/run_settings.h"

namespace prg2zarvo {

// An entry for each directory below the output place of a directory operand
// of `options` (the operand itself when outputs go beside the sources, its
// mirrored place below the output directory otherwise) that holds a state
// folder with a manifest (or a manifest of the older place), and is the
// output directory of none of `files`. Each names no file to convert:
// `output_directory` and `output_place` are set as for a file converted
// there, `source_place` is the folder its sources came from and `path` that
// folder as shown, `operand` the operand's place. The search follows no
// symbolic link and never enters a state folder.
std::vector<SourceFile> FindEmptyOutputDirectories(const Options& options, const RunSettings& run,
                                                   SourceFileRange files);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_EMPTY_OUTPUT_DIRECTORIES_H_
