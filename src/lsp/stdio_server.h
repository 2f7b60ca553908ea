// The language server over the process's standard input and output.
#ifndef PRG2ZARVO_LSP_STDIO_SERVER_H_
#define PRG2ZARVO_LSP_STDIO_SERVER_H_

#include "batch/config/options.h"
#include "lsp/server.h"
#include "platform/byte_stream.h"

namespace prg2zarvo {

// Serves `server` from `input` to `output` until the client sends exit or
// its stream ends, or a write fails (the client went away); returns the
// exit status: 0 after shutdown and exit, 1 otherwise.
int ServeStreams(Server& server, ByteSource& input, ByteSink& output);

// prg2zarvo --lsp.
int RunLanguageServer(const Options& options);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_STDIO_SERVER_H_
