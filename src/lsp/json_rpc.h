// JSON-RPC 2.0 as the Language Server Protocol uses it: the error codes and
// the messages the server sends.
#ifndef PRG2ZARVO_LSP_JSON_RPC_H_
#define PRG2ZARVO_LSP_JSON_RPC_H_

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace prg2zarvo {

using Json = nlohmann::json;

enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

Json Response(const Json& id, Json result);
Json ErrorResponse(const Json& id, int code, std::string_view message);
Json Notification(std::string_view method, Json params);
Json Request(const Json& id, std::string_view method, Json params);

// `message` as compact JSON; strings that are not UTF-8 have each bad byte
// replaced (U+FFFD), so that program text in another code page can never
// make a message unwritable.
std::string Serialise(const Json& message);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_JSON_RPC_H_
