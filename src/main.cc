// With no arguments: the interactive conversion run. With arguments: the batch
// front end, which hands --lsp to the language server.
#include "batch/cli/batch_main.h"
#include "interactive/conversion_run.h"
#include "lsp/stdio_server.h"

int main(int argc, char** argv) {
  if (argc > 1) return prg2zarvo::BatchMain(argc, argv, &prg2zarvo::RunLanguageServer);
  return prg2zarvo::RunInteractive();
}
