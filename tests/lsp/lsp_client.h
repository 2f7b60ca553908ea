// A scripted client for the language server's core: sends messages to it in
// memory and reads back what it sent.
#ifndef PRG2ZARVO_TESTS_LSP_LSP_CLIENT_H_
#define PRG2ZARVO_TESTS_LSP_LSP_CLIENT_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lsp/json_rpc.h"
#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace prg2zarvo::test_support {

// Every message in `bytes`, framed as the server frames them.
inline std::vector<Json> Unframe(const std::string& bytes) {
  MessageReader reader;
  reader.Add(bytes);
  std::vector<Json> messages;
  for (;;) {
    const MessageReader::Event event = reader.Next();
    if (event == MessageReader::Event::kNone) break;
    EXPECT_EQ(event, MessageReader::Event::kMessage) << reader.fault();
    if (event != MessageReader::Event::kMessage) break;
    messages.push_back(Json::parse(reader.content()));
  }
  EXPECT_FALSE(reader.InsideMessage()) << "a message cut short";
  return messages;
}

class LspClient {
 public:
  explicit LspClient(Server& server) : server_(server) {}

  // Sends raw bytes; returns every message the server sent in answer.
  std::vector<Json> SendBytes(const std::string& bytes) {
    std::string out;
    server_.Receive(bytes, &out);
    return Unframe(out);
  }
  std::vector<Json> Send(const Json& message) { return SendBytes(FrameMessage(message.dump())); }

  // A request; returns the answer to it (a test failure when none came) and
  // keeps the other messages in `others()`.
  Json Call(const std::string& method, Json params = Json::object()) {
    const int id = ++last_id_;
    Json answer;
    others_.clear();
    for (Json& message : Send(Request(id, method, std::move(params)))) {
      if (message.contains("id") && message["id"] == id && !message.contains("method")) {
        answer = std::move(message);
      } else {
        others_.push_back(std::move(message));
      }
    }
    EXPECT_FALSE(answer.is_null()) << "no answer to " << method;
    return answer;
  }
  // A notification; returns what the server sent for it.
  std::vector<Json> Notify(const std::string& method, Json params = Json::object()) {
    return Send(Notification(method, std::move(params)));
  }

  // initialize (with `encodings` offered) and initialized.
  Json Initialize(const std::string& root_uri, Json encodings = Json::array({"utf-16"})) {
    Json answer =
        Call("initialize", {{"processId", nullptr},
                            {"rootUri", root_uri},
                            {"capabilities", {{"general", {{"positionEncodings", encodings}}}}}});
    Notify("initialized");
    return answer;
  }

  const std::vector<Json>& others() const { return others_; }

 private:
  Server& server_;
  int last_id_ = 0;
  std::vector<Json> others_;
};

// The publishDiagnostics notifications among `messages` for `uri`, last one.
inline Json LastDiagnostics(const std::vector<Json>& messages, const std::string& uri) {
  Json found;
  for (const Json& message : messages) {
    if (message.value("method", "") == "textDocument/publishDiagnostics" &&
        message["params"]["uri"] == uri) {
      found = message["params"]["diagnostics"];
    }
  }
  return found;
}

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_LSP_LSP_CLIENT_H_
