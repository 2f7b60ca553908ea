// The batch front end: prg2zarvo [OPTIONS] PATH...
#ifndef PRG2ZARVO_BATCH_CLI_BATCH_MAIN_H_
#define PRG2ZARVO_BATCH_CLI_BATCH_MAIN_H_

#include "batch/config/options.h"

namespace prg2zarvo {

// A front end above this one that the command line can ask for (--lsp):
// runs with the options parsed and returns the exit status.
using FrontEnd = int (*)(const Options& options);

// Runs the batch front end on the process's arguments and returns the exit
// status: 0 when every file was converted, 1 when some file failed or was
// not overwritten, 2 for bad usage.
// `language_server` runs --lsp; without it --lsp is a usage error.
int BatchMain(int argc, char** argv, FrontEnd language_server = nullptr);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CLI_BATCH_MAIN_H_
