/*
 * Turns a client's byte stream into JSON-RPC messages, answers them, and keeps the text of the
 * open documents. Bytes go through the message reader to HandleContent and HandleMessage, which
 * passes a message with an id to Answer and one without to Notice. Replies are framed and appended
 * to the string that out_ points to, which is set just while a call from outside runs. Three flags
 * carry the life cycle: initialize must succeed before other requests are served, shutdown stops
 * service, and exit stops the reading. A derived class serves the documents through the virtual
 * hooks, called from inside this path.
 */
#include "lsp/server.h"

#include <exception>
#include <utility>

#include "batch/core/version.h"
#include "lsp/uri.h"

namespace prg2zarvo {

namespace {

// Message types of window/logMessage.
constexpr int kLogError = 1;
constexpr int kLogWarning = 2;

// The text sync kind the server asks for: incremental changes.
constexpr int kIncrementalSync = 2;

// Throws when a member is missing or has the wrong type; HandleMessage catches that and reports
// invalid params.
Position PositionOf(const Json& position) {
  return {position.at("line").get<long>(), position.at("character").get<long>()};
}

}  // namespace

// The body reads settings_, not the parameter, which has been moved from by then. The root set
// here holds until Initialize finds a better one.
Server::Server(ServerSettings settings) : settings_(std::move(settings)) {
  root_ = settings_.default_root.empty() ? "/" : settings_.default_root;
}

// The bytes need not line up with messages: the loop takes whatever the reader has ready and
// leaves at kNone. After exit it stops at once, so messages behind exit in the same bytes go
// unhandled.
void Server::Receive(std::string_view bytes, std::string* out) {
  out_ = out;
  reader_.Add(bytes);
  while (!exited_) {
    const MessageReader::Event event = reader_.Next();
    if (event == MessageReader::Event::kNone) break;
    if (event == MessageReader::Event::kFault) {
      // A message that could not be read has no known id, so the error carries a null one, and the
      // loop goes on with the next event.
      Send(ErrorResponse(nullptr, kInvalidRequest, "unreadable message: " + reader_.fault()));
      continue;
    }
    HandleContent(reader_.content(), out);
  }
  out_ = nullptr;
}

void Server::HandleContent(std::string_view content, std::string* out) {
  // Receive has already set out_ when it calls this, while a direct caller has not; putting the
  // old value back serves both.
  std::string* const previous = out_;
  out_ = out;
  // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested first
  // below.
  const Json message = Json::parse(content, nullptr, false);
  if (message.is_discarded()) {
    Send(ErrorResponse(nullptr, kParseError, "the message is not JSON"));
  } else if (!message.is_object()) {
    Send(ErrorResponse(nullptr, kInvalidRequest, "the message is not a JSON object"));
  } else {
    HandleMessage(message);
  }
  out_ = previous;
}

// The stream ending without exit gives 1, even after shutdown; 0 needs both.
int Server::EndOfInput() { return exited_ ? exit_status() : 1; }

void Server::Send(const Json& message) {
  // With no call to Receive or HandleContent under way there is nowhere to write, and the message
  // is dropped. A late answer must therefore be sent from within a later call.
  if (out_ != nullptr) out_->append(FrameMessage(Serialise(message)));
}

void Server::Log(int type, std::string_view text) {
  Send(Notification("window/logMessage", {{"type", type}, {"message", std::string(text)}}));
}

void Server::HandleMessage(const Json& message) {
  const auto method = message.find("method");
  const auto id = message.find("id");
  const bool has_id = id != message.end();
  // A null id fails this test too, and so does a fractional number such as 1.5.
  if (has_id && !id->is_string() && !id->is_number_integer()) {
    Send(ErrorResponse(nullptr, kInvalidRequest, "the id is neither a number nor a string"));
    return;
  }
  if (method == message.end()) {
    // An answer to a request of the server's own.
    if (has_id && (message.contains("result") || message.contains("error"))) {
      // AnswerReceived is a hook that may throw. An answer gets no answer, so the failure goes to
      // the client's log instead.
      try {
        AnswerReceived(*id, message);
      } catch (const std::exception& e) {
        Log(kLogError, std::string("prg2zarvo: an answer could not be taken: ") + e.what());
      }
      return;
    }
    Send(ErrorResponse(has_id ? *id : Json(nullptr), kInvalidRequest, "the message has no method"));
    return;
  }
  if (!method->is_string()) {
    Send(
        ErrorResponse(has_id ? *id : Json(nullptr), kInvalidRequest, "the method is not a string"));
    return;
  }
  const auto params_found = message.find("params");
  // Absent params become an empty object, so that contains and at work on them as on params that
  // were sent.
  const Json params = params_found == message.end() ? Json::object() : *params_found;
  const std::string name = method->get<std::string>();
  // Json::exception derives from std::exception, so its handler must come first, or malformed
  // params would be reported as internal errors. A failed request gets an error response; a failed
  // notification, having no id to answer, gets a log line.
  try {
    if (has_id) {
      Answer(*id, name, params);
    } else {
      Notice(name, params);
    }
  } catch (const Json::exception& e) {
    // A member missing or of the wrong type in what the client sent.
    if (has_id) {
      Send(ErrorResponse(*id, kInvalidParams, std::string("invalid params: ") + e.what()));
    } else {
      Log(kLogWarning, "prg2zarvo: " + name + ": invalid params: " + e.what());
    }
  } catch (const std::exception& e) {
    if (has_id) {
      Send(ErrorResponse(*id, kInternalError, e.what()));
    } else {
      Log(kLogError, "prg2zarvo: " + name + ": " + e.what());
    }
  }
}

// The order of the tests is the protocol's life cycle: initialize once, nothing else before it,
// nothing after shutdown. A second shutdown is thus refused like any other request.
void Server::Answer(const Json& id, const std::string& method, const Json& params) {
  if (method == "initialize") {
    if (initialized_) {
      Send(ErrorResponse(id, kInvalidRequest, "initialize was already received"));
      return;
    }
    Send(Response(id, Initialize(params)));
    // Set after Initialize returns: if it throws on malformed params, the client gets an error and
    // may send initialize again.
    initialized_ = true;
    return;
  }
  if (!initialized_) {
    Send(ErrorResponse(id, kServerNotInitialized, "the server is not initialized yet"));
    return;
  }
  if (shut_down_) {
    Send(ErrorResponse(id, kInvalidRequest, "the server was shut down"));
    return;
  }
  if (method == "shutdown") {
    shut_down_ = true;
    Send(Response(id, nullptr));
    return;
  }
  Json result;
  int code = 0;
  std::string error;
  // Kept for the hook, which must save a copy if it answers later, since the next request handed
  // to HandleRequest overwrites it.
  request_id_ = id;
  // The return value is tested before the code: false means an unknown method, whatever the hook
  // left in code and error.
  if (!HandleRequest(method, params, &result, &code, &error)) {
    Send(ErrorResponse(id, kMethodNotFound, "unknown method " + method));
  } else if (code == kAnswerLater) {
    // Answered when what it waits for comes.
  } else if (code != 0) {
    Send(ErrorResponse(id, code, error));
  } else {
    Send(Response(id, std::move(result)));
  }
}

void Server::Notice(const std::string& method, const Json& params) {
  // Tested before the life cycle flags, since exit counts in any state. Whether shutdown came
  // first shows in the exit status alone.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  // Before initialize every notification but exit is dropped, and after
  // shutdown nothing more is served.
  if (!initialized_ || shut_down_) return;
  if (method == "textDocument/didOpen") {
    Open(params);
  } else if (method == "textDocument/didChange") {
    Change(params);
  } else if (method == "textDocument/didClose") {
    Close(params);
  }
  // Others ("initialized", "$/cancelRequest", settings, saves) need nothing:
  // every request is answered before the next message is read.
}

Json Server::Initialize(const Json& params) {
  // utf-8 when the client offers it; otherwise the protocol's default.
  encoding_ = PositionEncoding::kUtf16;
  const Json* encodings = nullptr;
  // Each level is tested before it is indexed, because operator[] on a const Json requires the key
  // to exist. contains is false on a value that is not an object, so odd shapes fall through to
  // utf-16.
  if (params.contains("capabilities") && params["capabilities"].contains("general") &&
      params["capabilities"]["general"].contains("positionEncodings")) {
    encodings = &params["capabilities"]["general"]["positionEncodings"];
  }
  if (encodings != nullptr && encodings->is_array()) {
    for (const Json& offered : *encodings) {
      // The client's order of preference is not followed: utf-8 is taken wherever it stands in the
      // list.
      if (offered == "utf-8") encoding_ = PositionEncoding::kUtf8;
    }
  }
  // The workspace: its first folder, else the root URI, else the root path.
  std::optional<std::string> root;
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
      !params["workspaceFolders"].empty()) {
    // When this URI names no local path, root stays unset and the default root is kept; rootUri is
    // not tried in its place.
    root = PathOfUri(params["workspaceFolders"][0].at("uri").get<std::string>());
  } else if (params.contains("rootUri") && params["rootUri"].is_string()) {
    root = PathOfUri(params["rootUri"].get<std::string>());
  } else if (params.contains("rootPath") && params["rootPath"].is_string()) {
    // A path as it is: a "%" in it is no escape.
    root = PathOfUri(UriOfPath(params["rootPath"].get<std::string>()));
  }
  if (root) root_ = *root;
  if (params.contains("capabilities") && params["capabilities"].is_object()) {
    client_capabilities_ = params["capabilities"];
  }

  Json capabilities = {
      {"positionEncoding", encoding_ == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", kIncrementalSync}}},
  };
  // Called once the encoding, the root and the client's capabilities are stored, so that the hook
  // can base what it adds on them.
  AddCapabilities(capabilities);
  return {{"capabilities", std::move(capabilities)},
          {"serverInfo", {{"name", "prg2zarvo"}, {"version", PRG2ZARVO_VERSION}}}};
}

std::optional<std::string> Server::WorkspacePath(std::string_view uri) const {
  std::optional<std::string> path = PathOfUri(uri);
  if (!path || !IsInside(*path, root_)) return std::nullopt;
  return path;
}

const Server::Document* Server::DocumentAt(const std::string& path) const {
  // The map is keyed by the URI as the client spelled it, so finding a path means a scan. If two
  // spellings of one path are open, the first in URI order is returned.
  for (const auto& [uri, document] : documents_) {
    if (document.path == path) return &document;
  }
  return nullptr;
}

// Looks the URI up exactly as it was spelled in didOpen. A missing member throws instead of
// setting *error.
const Server::Document* Server::DocumentOf(const Json& params, std::string* error) const {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  if (!WorkspacePath(uri)) {
    *error = uri + " is outside the workspace " + root_;
    return nullptr;
  }
  const auto found = documents_.find(uri);
  if (found == documents_.end()) {
    *error = uri + " is not open";
    return nullptr;
  }
  return &found->second;
}

void Server::Open(const Json& params) {
  const Json& item = params.at("textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  const std::optional<std::string> path = WorkspacePath(uri);
  if (!path) {
    Log(kLogWarning, "prg2zarvo: " + uri + " is outside the workspace " + root_ + ": not served");
    return;
  }
  // A reference, so that a large text is not copied before its size is known; it throws when the
  // member is not a string.
  const std::string& text = item.at("text").get_ref<const std::string&>();
  if (text.size() > kMaxDocumentBytes) {
    Log(kLogWarning, "prg2zarvo: " + uri + " holds more than " + std::to_string(kMaxDocumentBytes) +
                         " bytes: not served");
    return;
  }
  // Opening a URI that is already open reuses its entry and replaces the text.
  Document& document = documents_[uri];
  document.uri = uri;
  document.path = *path;
  document.version = item.value("version", 0L);
  document.text.Set(text);
  DocumentChanged(document);
}

void Server::Change(const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const auto found = documents_.find(uri);
  // A document that was refused on opening has no entry, and its changes are ignored here.
  if (found == documents_.end()) return;
  Document& document = found->second;
  // Changes apply in order, each one's positions counted in the text the one before it left. A
  // change without a range replaces the whole text.
  for (const Json& change : params.at("contentChanges")) {
    const std::string& text = change.at("text").get_ref<const std::string&>();
    if (change.contains("range")) {
      const Json& range = change["range"];
      document.text.Replace(PositionOf(range.at("start")), PositionOf(range.at("end")), text,
                            encoding_);
    } else {
      document.text.Set(text);
    }
    // Tested after each change, so a text that passes the limit midway is dropped even if a later
    // change would shrink it.
    if (document.text.text().size() > kMaxDocumentBytes) {
      Log(kLogWarning, "prg2zarvo: " + uri + " holds more than " +
                           std::to_string(kMaxDocumentBytes) + " bytes: no longer served");
      // The hook comes before the erase, which destroys the document it is given.
      DocumentClosed(document);
      documents_.erase(found);
      return;
    }
  }
  // A client that sends no version leaves the old one standing. The hook then runs once for the
  // whole batch, on the final text.
  document.version = params["textDocument"].value("version", document.version);
  DocumentChanged(document);
}

void Server::Close(const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return;
  DocumentClosed(found->second);
  documents_.erase(found);
}

}  // namespace prg2zarvo
