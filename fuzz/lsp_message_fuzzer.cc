// The language server's message reader, dispatcher and what it serves on
// programs (an in-memory conversion of each source opened). The input is the
// byte stream a client sends. Besides crashes and sanitizer reports it
// checks:
// - the reader cuts the stream into the same messages and faults whether
//   the bytes come all at once or in pieces (cut where the input's first
//   byte says);
// - everything the server writes back is framed, and each message is a JSON
//   object with "jsonrpc": "2.0".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/json_rpc.h"
#include "lsp/message_reader.h"
#include "lsp/program_server.h"

namespace prg2zarvo {
namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "lsp_message_fuzzer: %s\n", what);
  std::abort();
}

std::vector<std::string> Events(std::string_view bytes, std::size_t piece) {
  MessageReader reader;
  std::vector<std::string> events;
  while (true) {
    const std::size_t n = piece == 0 ? bytes.size() : std::min(piece, bytes.size());
    reader.Add(bytes.substr(0, n));
    bytes.remove_prefix(n);
    for (;;) {
      const MessageReader::Event event = reader.Next();
      if (event == MessageReader::Event::kNone) break;
      events.push_back(event == MessageReader::Event::kMessage ? "M" + reader.content()
                                                               : "F" + reader.fault());
    }
    if (bytes.empty()) break;
  }
  return events;
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace prg2zarvo;
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 17;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  Check(Events(stream, 0) == Events(stream, piece), "pieces read differently");

  // Nothing that writes files or walks a tree: the input may name any
  // folder as the workspace.
  ProgramServer server(ServerSettings{"/nonexistent-workspace", {}, false});
  std::string out;
  for (std::size_t at = 0; at < stream.size() && !server.exited(); at += piece) {
    server.Receive(stream.substr(at, piece), &out);
  }
  MessageReader reader;
  reader.Add(out);
  for (;;) {
    const MessageReader::Event event = reader.Next();
    if (event == MessageReader::Event::kNone) break;
    Check(event == MessageReader::Event::kMessage, "the server wrote a bad frame");
    const Json message = Json::parse(reader.content(), nullptr, false);
    Check(message.is_object() && message.value("jsonrpc", "") == "2.0",
          "the server wrote something other than a JSON-RPC message");
  }
  Check(!reader.InsideMessage(), "the server wrote a message cut short");
  return 0;
}
