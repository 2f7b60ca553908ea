// The language server's core: bytes from the client in, bytes for the
// client out. It reads no stream itself (see stdio_server for the loop over
// standard input and output), so that tests and the fuzzer drive it in
// memory.
#ifndef PRG2ZARVO_LSP_SERVER_H_
#define PRG2ZARVO_LSP_SERVER_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/options.h"
#include "lsp/json_rpc.h"
#include "lsp/message_reader.h"
#include "lsp/text_document.h"

namespace prg2zarvo {

// The most bytes of text one open document may hold; a larger one is
// refused (the editor is told, and nothing is served for it).
inline constexpr std::size_t kMaxDocumentBytes = 32 << 20;

struct ServerSettings {
  // The workspace folder when the client names none: absolute, clean.
  std::string default_root;
  // The command line's options (--config, --no-config, --select, ...), which
  // apply over each file's configuration as in a batch run; no operands.
  Options options;
  // False: the commands that run the batch front end (and so write files or
  // walk the workspace) are refused, as the fuzzer needs.
  bool batch_commands = true;
};

class Server {
 public:
  explicit Server(ServerSettings settings);
  virtual ~Server() = default;

  // Takes `bytes` from the client; appends every framed message for the
  // client to `out`.
  void Receive(std::string_view bytes, std::string* out);
  // Handles one message's content (JSON) as Receive does.
  void HandleContent(std::string_view content, std::string* out);
  // The client's stream ended; returns the exit status.
  int EndOfInput();

  // True once the client sent exit: the process ends with exit_status().
  bool exited() const { return exited_; }
  int exit_status() const { return shut_down_ ? 0 : 1; }

  PositionEncoding encoding() const { return encoding_; }
  const std::string& root() const { return root_; }
  const ServerSettings& settings() const { return settings_; }

 protected:
  struct Document {
    std::string uri;
    std::string path;  // absolute
    long version = 0;
    TextDocument text;
  };

  // What the core sends besides answers: a notification or a request of the
  // server's own.
  void Send(const Json& message);
  void Log(int type, std::string_view text);

  // Every open document, by URI.
  const std::map<std::string, Document>& documents() const { return documents_; }
  // The open document of absolute path `path`, however the client spelled
  // its URI (escapes in either case, characters escaped or not); null when
  // none is open.
  const Document* DocumentAt(const std::string& path) const;
  // The open document `params` name (textDocument.uri); null with *error set
  // when it is not open or lies outside the workspace.
  const Document* DocumentOf(const Json& params, std::string* error) const;
  // The path of `uri` when it lies in the workspace.
  std::optional<std::string> WorkspacePath(std::string_view uri) const;

  // Hooks for what is served on the documents.
  virtual void AddCapabilities(Json& /*capabilities*/) {}
  virtual void DocumentChanged(const Document& /*document*/) {}
  virtual void DocumentClosed(const Document& /*document*/) {}
  // A request the core does not answer itself: true with `*result` set, or
  // with `*error_code` and `*error` set, or with `*error_code` kAnswerLater
  // when the answer is sent later (see SendAnswer); false when the method
  // is unknown. request_id() is the request's id meanwhile.
  virtual bool HandleRequest(const std::string& /*method*/, const Json& /*params*/,
                             Json* /*result*/, int* /*error_code*/, std::string* /*error*/) {
    return false;
  }
  // The answer to a request of the server's own (its id, and the message
  // with its result or error).
  virtual void AnswerReceived(const Json& /*id*/, const Json& /*message*/) {}

  static constexpr int kAnswerLater = 1;
  const Json& request_id() const { return request_id_; }
  void SendAnswer(const Json& id, Json result) { Send(Response(id, std::move(result))); }
  void SendError(const Json& id, int code, std::string_view message) {
    Send(ErrorResponse(id, code, message));
  }
  // What the client said it can do, in initialize.
  const Json& client_capabilities() const { return client_capabilities_; }

 private:
  void HandleMessage(const Json& message);
  void Answer(const Json& id, const std::string& method, const Json& params);
  void Notice(const std::string& method, const Json& params);
  Json Initialize(const Json& params);
  void Open(const Json& params);
  void Change(const Json& params);
  void Close(const Json& params);

  ServerSettings settings_;
  MessageReader reader_;
  std::string* out_ = nullptr;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
  PositionEncoding encoding_ = PositionEncoding::kUtf16;
  std::string root_;
  std::map<std::string, Document> documents_;
  Json request_id_;
  Json client_capabilities_ = Json::object();
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_SERVER_H_
