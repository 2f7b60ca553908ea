// With no arguments: the interactive conversion run. With arguments: the batch
// front end.
#include "batch/batch_main.h"
#include "interactive/conversion_run.h"

int main(int argc, char** argv) {
  if (argc > 1) return prg2zarvo::BatchMain(argc, argv);
  return prg2zarvo::RunInteractive();
}
