// With no arguments: the interactive conversion run. With arguments: the batch
// front end.
#include "run/conversion_run.h"

#ifdef PRG2ZARVO_HAVE_BATCH
#include "batch/batch_main.h"
#endif

int main(int argc, char** argv) {
#ifdef PRG2ZARVO_HAVE_BATCH
  if (argc > 1) return prg2zarvo::BatchMain(argc, argv);
#else
  (void)argv;
  if (argc > 1) return 2;
#endif
  return prg2zarvo::RunInteractive();
}
