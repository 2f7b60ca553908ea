/*
 * Builds the four kinds of JSON-RPC message and turns them into text. Response and ErrorResponse
 * repeat the id of the request they answer, Request carries an id for its answer to repeat, and
 * Notification has none because it gets no answer.
 */
#include "lsp/json_rpc.h"

namespace prg2zarvo {

Json Response(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

Json ErrorResponse(const Json& id, int code, std::string_view message) {
  return Json{{"jsonrpc", "2.0"},
              {"id", id},
              {"error", {{"code", code}, {"message", std::string(message)}}}};
}

Json Notification(std::string_view method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"method", std::string(method)}, {"params", std::move(params)}};
}

Json Request(const Json& id, std::string_view method, Json params) {
  return Json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", std::string(method)},
              {"params", std::move(params)}};
}

std::string Serialise(const Json& message) {
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace prg2zarvo
