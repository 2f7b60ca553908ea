// The batch front end: prg2zarvo [OPTIONS] PATH...
#ifndef PRG2ZARVO_BATCH_BATCH_MAIN_H_
#define PRG2ZARVO_BATCH_BATCH_MAIN_H_

namespace prg2zarvo {

// Runs the batch front end on the process's arguments and returns the exit
// status: 0 when every file was converted, 1 when some file failed or was
// not overwritten, 2 for bad usage.
int BatchMain(int argc, char** argv);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_BATCH_MAIN_H_
