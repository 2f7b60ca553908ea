/*
 * Runs the server over a pair of byte streams, handing each chunk read to Receive and writing the
 * replies before reading again.
 */
#include "lsp/stdio_server.h"

#include <memory>
#include <string>
#include <vector>

#include "lsp/program_server.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/standard_streams.h"

namespace prg2zarvo {

int ServeStreams(Server& server, ByteSource& input, ByteSink& output) {
  std::vector<char> buffer(1 << 16);
  std::string out;
  while (!server.exited()) {
    const long n = input.Read(buffer.data(), buffer.size());
    if (n <= 0) break;
    out.clear();
    server.Receive(std::string_view(buffer.data(), static_cast<std::size_t>(n)), &out);
    // Nothing is written when a chunk gave no reply, as when it holds part of a message.
    if (!out.empty() && !output.Write(out.data(), out.size())) return 1;
  }
  return server.EndOfInput();
}

int RunLanguageServer(const Options& options) {
  // Done before any write, so that a vanished client shows as a failed Write.
  IgnoreBrokenPipes();
  ServerSettings settings;
  std::string current;
  // If this fails, default_root stays empty and the Server uses "/".
  if (!CurrentDirectory(&current)) settings.default_root = CleanPath(current);
  settings.options = options;
  ProgramServer server(settings);
  File input = StandardInput();
  File output = StandardOutput();
  return ServeStreams(server, input, output);
}

}  // namespace prg2zarvo
