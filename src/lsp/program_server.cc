/*
 * Answers an editor's requests about open sources (.prg) and converted outputs (.pgm). A changed
 * document is worked through once, and the results are kept by URI in sources_ and outputs_;
 * hovers, definitions and code actions are then answered from these. SourceOf ties an output to
 * its source, and a change to a source also refreshes the open outputs made from it. HandleRequest
 * receives the requests and passes commands to ExecuteCommand, where those that convert files or
 * report status go through the batch front end.
 */
#include "lsp/program_server.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "batch/core/version.h"
#include "batch/core/work_left.h"
#include "batch/report/report.h"
#include "convert/converter.h"
#include "lsp/batch_commands.h"
#include "lsp/uri.h"
#include "lsp/workspace_files.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "state/content_hash.h"
#include "statements/abbreviations.h"
#include "text/text.h"

namespace prg2zarvo {

namespace {

// Severities of the protocol.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSeverityInformation = 3;

// Ignores the case of ASCII letters in `text` only, so `end` must be in lower case: ".prg" matches
// MOD1D.PRG, while ".PRG" would match nothing.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char a = text[text.size() - end.size() + i];
    const char lower = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
    if (lower != end[i]) return false;
  }
  return true;
}

bool IsSource(const std::string& path) { return EndsWithNoCase(path, ".prg"); }
bool IsOutput(const std::string& path) { return EndsWithNoCase(path, ".pgm"); }

// The most bytes of a source read for an output's items.
constexpr std::size_t kMaxSourceBytes = kMaxDocumentBytes;

// `text` cut into lines as TextDocument cuts it.
std::vector<std::string> LinesOf(const std::string& text) {
  // The lines are copied out because `document` ends with this function, and views into it would
  // not outlive it.
  const TextDocument document(text);
  std::vector<std::string> lines;
  for (long i = 0; i < document.line_count(); ++i) lines.emplace_back(document.Line(i));
  return lines;
}

// A note leaves the switch and becomes information. Without a default label, compilers can warn
// when a new severity is not handled.
int SeverityOf(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return kSeverityError;
    case Severity::kWarning:
      return kSeverityWarning;
    case Severity::kNote:
      break;
  }
  return kSeverityInformation;
}

// Where a rule's documentation is, as the SARIF report links it.
std::string RuleDocumentation() { return PathToUri(std::string(PRG2ZARVO_DOC_DIR) + "/rules.md"); }

Json PositionJson(long line, long character) { return {{"line", line}, {"character", character}}; }

// Positions count from 0 and the end is exclusive, so a line together with its line end is the
// range from (line, 0) to (line + 1, 0).
Json RangeJson(long line, long start, long end_line, long end) {
  return {{"start", PositionJson(line, start)}, {"end", PositionJson(end_line, end)}};
}

// Whether an action of `kind` is among those `only` asks for (every one
// when `only` is absent): an entry asks for its kind and the kinds below it.
bool Wanted(const Json& context, std::string_view kind) {
  if (!context.is_object() || !context.contains("only")) return true;
  for (const Json& only : context["only"]) {
    if (!only.is_string()) continue;
    const std::string& asked = only.get_ref<const std::string&>();
    // The character after the match must be a dot, so that kinds are compared by whole parts:
    // "source" asks for "source.x", but "quick" does not ask for "quickfix". An empty `only` list
    // asks for nothing.
    if (kind.substr(0, asked.size()) == asked &&
        (kind.size() == asked.size() || kind[asked.size()] == '.')) {
      return true;
    }
  }
  return false;
}

// The action that runs "Convert this file" on `uri`, for a client that
// offers commands only as code actions.
Json ConvertAction(const std::string& uri) {
  return {{"title", "Convert this file"},
          {"kind", "source"},
          {"command",
           {{"title", "Convert this file"},
            {"command", kConvertFileCommand},
            {"arguments", Json::array({uri})}}}};
}

// The edit that writes the shortened keyword of `line` in full, or null
// when it holds none.
Json ExpansionEdit(std::string_view line, long line_number, PositionEncoding encoding,
                   std::string* full) {
  std::string_view statement = line;
  const std::size_t indent = TakeIndent(statement);
  const Abbreviation abbreviation = FindAbbreviation(statement);
  if (!abbreviation.found()) return nullptr;
  *full = abbreviation.full;
  // The abbreviation's length counts from the statement, so the indent is added back. With an
  // indent of 4 and a length of 4, bytes 4 up to 8 are replaced, given to the client as characters
  // in its encoding.
  return {{"range", RangeJson(line_number, CharacterOf(line, indent, encoding), line_number,
                              CharacterOf(line, indent + abbreviation.length, encoding))},
          {"newText", abbreviation.full}};
}

}  // namespace

ProgramServer::ProgramServer(ServerSettings settings)
    : Server(std::move(settings)), work_items_(std::make_unique<LedgerItems>()) {}

// Tells the client what HandleRequest and ExecuteCommand serve. A method or command added there
// has to be named here too, or clients will not know to use it.
void ProgramServer::AddCapabilities(Json& capabilities) {
  capabilities["hoverProvider"] = true;
  capabilities["definitionProvider"] = true;
  capabilities["executeCommandProvider"] = {
      {"commands", Json::array({kOpenSourceCommand, kConvertFileCommand, kStatusCommand,
                                kConvertTreeCommand})}};
  capabilities["codeActionProvider"] = {
      {"codeActionKinds", Json::array({"quickfix", kFixAllKind, kMarkDoneKind, "source"})}};
  // Pulled as well as published; an output's depend on its source.
  capabilities["diagnosticProvider"] = {{"identifier", "prg2zarvo"},
                                        {"interFileDependencies", true},
                                        {"workspaceDiagnostics", false}};
}

// Each message replaces the client's whole earlier list for the URI, so the full list must be sent
// every time. The version lets the client tell which state of the text the list belongs to.
void ProgramServer::PublishDiagnostics(const Document& document, Json diagnostics) {
  Send(Notification("textDocument/publishDiagnostics", {{"uri", document.uri},
                                                        {"version", document.version},
                                                        {"diagnostics", std::move(diagnostics)}}));
}

// Brings the kept results up to date with the text and publishes the new diagnostics. A path that
// is neither a source nor an output is ignored, and so never gets an entry in either map.
void ProgramServer::DocumentChanged(const Document& document) {
  if (IsOutput(document.path)) {
    OutputChanged(document);
    return;
  }
  if (!IsSource(document.path)) return;
  const FileConfiguration configuration = ConfigurationOf(settings().options, document.path);
  // A configuration error is only logged; the conversion goes on with the settings that came with
  // it.
  if (!configuration.error.empty()) Log(2, configuration.error);
  Source& source = sources_[document.uri];
  source.conversion = ConvertProgram(document.text.text(), *configuration.settings);
  PublishDiagnostics(document, SourceDiagnostics(document, source.conversion));
  // The open outputs of this source follow its buffer.
  for (const auto& [uri, output] : outputs_) {
    // OutputChanged works on the very entry this loop stands at, so it must not erase entries from
    // outputs_.
    if (output.source_path != document.path) continue;
    const auto open = documents().find(uri);
    if (open != documents().end()) OutputChanged(open->second);
  }
}

void ProgramServer::DocumentClosed(const Document& document) {
  // The sum makes both erasures run, where || would skip the second after a hit in the first. The
  // client gets an empty list, which clears its display, only for a document that had an entry.
  const bool served = sources_.erase(document.uri) + outputs_.erase(document.uri) > 0;
  if (served) PublishDiagnostics(document, Json::array());
}

// Finds the source of an output, in the output's own directory first and then in the source
// directories that the configuration gives for it. The first match wins, and an empty string means
// there is none.
std::string ProgramServer::SourceOf(const std::string& path) const {
  const std::string name = NameOf(path);
  // Takes off the four characters of ".pgm", so MOD1D.PGM looks for MOD1D.prg in whatever case it
  // has. Callers must have checked the path with IsOutput, since a name under four characters
  // would make the subtraction wrap round.
  const std::string source_name = name.substr(0, name.size() - 4) + ".prg";
  auto in_workspace = [&](const std::string& directory) -> std::string {
    const std::string found = FindIgnoringCase(JoinPath(directory, source_name));
    // A file that WorkspacePath does not accept counts as not found, and the search goes on in the
    // next directory.
    if (found.empty() || !WorkspacePath(UriOfPath(found))) return "";
    return found;
  };
  const std::string beside = in_workspace(DirectoryOf(path));
  if (!beside.empty()) return beside;
  for (const std::string& directory : SourceDirectoriesOf(settings().options, root(), path)) {
    const std::string found = in_workspace(directory);
    if (!found.empty()) return found;
  }
  return "";
}

// Rebuilds what is kept for an open output: gets the source's text, converts it if it is new, then
// matches the output's lines against the conversion. The matching is done on each call, because
// the output itself may have been edited while its source stayed the same.
void ProgramServer::OutputChanged(const Document& document) {
  Output& output = outputs_[document.uri];
  const std::string source_path = SourceOf(document.path);
  // The source as the editor holds it when it is open, else as on disk.
  std::string text;
  bool found = false;
  bool from_disk = false;
  const Document* open = source_path.empty() ? nullptr : DocumentAt(source_path);
  if (!source_path.empty()) {
    if (open != nullptr) {
      text = open->text.text();
      found = true;
    } else {
      found = ReadWorkspaceFile(source_path, kMaxSourceBytes, &text);
      from_disk = true;
    }
  }
  if (!found) {
    // An output whose source cannot be found or read starts afresh, so that nothing from an
    // earlier source is shown for it.
    output = Output();
  } else {
    const FileConfiguration configuration = ConfigurationOf(settings().options, source_path);
    // The conversion is made again only when the source changed.
    if (!output.converted || output.source_path != source_path || output.source_text != text) {
      // The text is converted as it was read, and the results are decoded afterwards. For a source
      // open in the editor the code page is UTF-8, as its text is already decoded.
      output.conversion = ConvertProgram(text, *configuration.settings);
      output.converted = true;
      output.source_path = source_path;
      // The editor holds the output decoded, as it holds an open source:
      // program text read from disk is decoded by the source's code page
      // before it is compared with the output or shown.
      const CodePage& code_page =
          from_disk ? CodePageOf(*configuration.settings, text) : Utf8CodePage();
      for (std::string& line : output.conversion.output) line = code_page.ToUtf8(line);
      for (Diagnostic& d : output.conversion.diagnostics) DecodeMessage(code_page, d);
      for (WorkItem& item : output.conversion.work_items) {
        item.text = code_page.ToUtf8(item.text);
        item.message = code_page.ToUtf8(item.message);
        item.source_text = code_page.ToUtf8(item.source_text);
      }
      output.source_lines.clear();
      for (const std::string& line : LinesOf(text)) {
        output.source_lines.push_back(code_page.ToUtf8(line));
      }
      // Moved only now, as the lines above were still being cut from it. It is kept undecoded
      // because the next call compares it with text that is undecoded as well.
      output.source_text = std::move(text);
    }
  }
  // The source is named as the client names it when it holds it open.
  if (found) output.source_uri = open != nullptr ? open->uri : UriOfPath(source_path);
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(document.text.line_count()));
  for (long i = 0; i < document.text.line_count(); ++i) lines.push_back(document.text.Line(i));
  // A text that ends in a line end has no last line of its own.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  const OutputView view(lines, output.converted ? &output.conversion : nullptr);
  output.items = work_items_->ItemsOf(view);
  output.conflicts = FindConflicts(lines);
  output.source_line_of.assign(lines.size(), -1);
  long last = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const long converted = view.ConvertedLineOf(static_cast<long>(i));
    if (converted >= 0) {
      last = output.conversion.origins[static_cast<std::size_t>(converted)].source_line;
    }
    output.source_line_of[i] = last;
  }
  PublishDiagnostics(document, OutputDiagnostics(document, output));
}

Json ProgramServer::OutputDiagnostics(const Document& document, const Output& output) const {
  Json diagnostics = Json::array();
  const std::string documentation = RuleDocumentation();
  // The end is converted by encoding() because the client does not necessarily count characters as
  // bytes. For a conflict the range runs from its first line to the end of its last.
  auto whole_line = [&](long line, long end_line) {
    const std::string_view text = document.text.Line(end_line);
    return RangeJson(line, 0, end_line, CharacterOf(text, text.size(), encoding()));
  };
  for (const EditorItem& item : output.items) {
    Json d = {{"range", whole_line(item.line, item.line)},
              {"severity", SeverityOf(item.severity)},
              {"source", "prg2zarvo"},
              {"message", item.message}};
    if (item.rule != Rule::kNone) {
      d["code"] = std::string(InfoOf(item.rule).id);
      d["codeDescription"] = {{"href", documentation}};
    }
    // The ledger's id of the item, as the reports give it.
    if (item.fingerprint != 0) d["data"] = {{"id", HashHex(item.fingerprint)}};
    diagnostics.push_back(std::move(d));
  }
  // Conflicts are added after the items. As the sort below is stable, an item on the first line of
  // a conflict stays ahead of it.
  for (const EditorConflict& region : output.conflicts) {
    diagnostics.push_back(
        {{"range", whole_line(region.start, region.end)},
         {"severity", kSeverityError},
         {"code", std::string(InfoOf(Rule::kMergeConflict).id)},
         {"codeDescription", {{"href", documentation}}},
         {"source", "prg2zarvo"},
         {"message", std::string(InfoOf(Rule::kMergeConflict).short_description)}});
  }
  // In the order of the lines, so that the client lists them so.
  std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const Json& a, const Json& b) {
    return a["range"]["start"]["line"].get<long>() < b["range"]["start"]["line"].get<long>();
  });
  return diagnostics;
}

// Gives null, which the client takes as no location, when the source or its line is unknown. A
// line beyond the kept source lines still gives a location, worked out from an empty text.
Json ProgramServer::SourceLocation(const Output& output, long source_line) const {
  if (source_line < 0 || output.source_uri.empty()) return nullptr;
  std::string_view text;
  if (source_line < static_cast<long>(output.source_lines.size())) {
    text = output.source_lines[static_cast<std::size_t>(source_line)];
  }
  return {{"uri", output.source_uri},
          {"range",
           RangeJson(source_line, 0, source_line, CharacterOf(text, text.size(), encoding()))}};
}

// Looks the line up in the table made at the last change. The number comes from the client, so it
// is checked against the table first; an entry of -1 becomes null in SourceLocation.
Json ProgramServer::Definition(const Output& output, long line) const {
  if (line < 0 || line >= static_cast<long>(output.source_line_of.size())) return nullptr;
  return SourceLocation(output, output.source_line_of[static_cast<std::size_t>(line)]);
}

// Describes the first item found on the line, and gives null for a line without one. The source
// line is quoted beneath the description when it is known.
Json ProgramServer::OutputHover(const Document& document, const Output& output, long line) const {
  for (const EditorItem& item : output.items) {
    if (item.line != line) continue;
    std::string text;
    if (item.rule != Rule::kNone) {
      const RuleInfo& rule = InfoOf(item.rule);
      text = "**" + std::string(rule.id) + "**: " + std::string(rule.full_description);
    } else {
      text = "Work left: a warning line or placeholder to finish by hand.";
    }
    // The item's own source line is preferred, and the table's entry serves when the item has
    // none. The table is built from the same lines as the items, so the line of an item can index
    // it.
    const long source_line = item.source_line >= 0
                                 ? item.source_line
                                 : output.source_line_of[static_cast<std::size_t>(line)];
    if (source_line >= 0 && source_line < static_cast<long>(output.source_lines.size())) {
      text += "\n\nFrom " + NameOf(output.source_path) + ":" + std::to_string(source_line + 1) +
              ":\n\n```\n" + output.source_lines[static_cast<std::size_t>(source_line)] + "\n```";
    }
    const std::string_view output_line = document.text.Line(line);
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range",
             RangeJson(line, 0, line, CharacterOf(output_line, output_line.size(), encoding()))}};
  }
  return nullptr;
}

// Collects the edits and commands offered for lines `first` to `last`, both included. Nothing is
// changed here: an edit is applied by the client, which then reports the new text as a change. The
// deletion of all warning lines looks at the whole file, whatever the range.
Json ProgramServer::OutputActions(const Document& document, const Output& output, long first,
                                  long last, const Json& context) const {
  Json actions = Json::array();
  // A conflict's sides first, then what each line offers.
  for (const EditorConflict& region : output.conflicts) {
    // A conflict is offered when it shares at least one line with the range, so the cursor may be
    // anywhere inside it.
    if (region.end < first || region.start > last || !Wanted(context, "quickfix")) continue;
    // Each side's lines, whole, in place of the region.
    auto take = [&](long from, long to) {
      std::string kept;
      for (long i = from; i < to; ++i) {
        kept.append(document.text.Line(i));
        kept += '\n';
      }
      return Json::array(
          {{{"range", RangeJson(region.start, 0, region.end + 1, 0)}, {"newText", kept}}});
    };
    const long ours_end = region.base >= 0 ? region.base : region.separator;
    actions.push_back(
        {{"title", "Keep the edited side"},
         {"kind", "quickfix"},
         {"edit", {{"changes", {{document.uri, take(region.start + 1, ours_end)}}}}}});
    actions.push_back(
        {{"title", "Take the converted side"},
         {"kind", "quickfix"},
         {"edit", {{"changes", {{document.uri, take(region.separator + 1, region.end)}}}}}});
  }
  // The range comes from the client, so it is cut to the lines the document has.
  for (long line = std::max(first, 0L); line <= last && line < document.text.line_count(); ++line) {
    const std::string_view text = document.text.Line(line);
    if (IsWorkLeft(text) && Wanted(context, "quickfix")) {
      actions.push_back(
          {{"title", "Delete this warning line"},
           {"kind", "quickfix"},
           {"edit",
            {{"changes",
              {{document.uri,
                Json::array({{{"range", RangeJson(line, 0, line + 1, 0)}, {"newText", ""}}})}}}}}});
    }
    // The table can be one entry shorter than the document, because OutputChanged leaves out an
    // empty last line; hence the test of its size.
    if (line < static_cast<long>(output.source_line_of.size()) &&
        output.source_line_of[static_cast<std::size_t>(line)] >= 0 && !context.contains("only")) {
      // A command of no kind: offered only when no kinds are asked for.
      actions.push_back({{"title", "Open the source line"},
                         {"command",
                          {{"title", "Open the source line"},
                           {"command", kOpenSourceCommand},
                           {"arguments", Json::array({document.uri, line})}}}});
    }
  }
  // Every warning line that stands for an open item deleted at once:
  // unsafe, as it marks work done that nobody did.
  if (Wanted(context, kMarkDoneKind)) {
    Json deletions = Json::array();
    for (const EditorItem& item : output.items) {
      if (item.line >= document.text.line_count()) continue;
      const std::string_view text = TrimLeft(document.text.Line(item.line));
      // An item on a line without this mark is left alone, since deleting the line would take away
      // more than a warning.
      if (text.substr(0, 5) != "*!!! ") continue;
      // Two items about one line delete it once.
      const Json deletion = {{"range", RangeJson(item.line, 0, item.line + 1, 0)}, {"newText", ""}};
      // Comparing with the last deletion is enough only while the items of one line stand next to
      // each other.
      if (deletions.empty() || deletions.back() != deletion) deletions.push_back(deletion);
    }
    if (!deletions.empty()) {
      actions.push_back({{"title", "Mark all warnings done in this file (unsafe fix)"},
                         {"kind", kMarkDoneKind},
                         {"isPreferred", false},
                         {"edit", {{"changes", {{document.uri, std::move(deletions)}}}}}});
    }
  }
  // Without a source there is nothing to convert, so the action is left out.
  if (!output.source_path.empty() && Wanted(context, "source")) {
    actions.push_back(ConvertAction(document.uri));
  }
  return actions;
}

// Returns true on every path, for an unknown command too. An answer goes to *result, a refusal to
// *error_code and *error. Arguments that are missing or of the wrong type make the JSON library
// throw, which happens before the command has sent or started anything.
bool ProgramServer::ExecuteCommand(const Json& params, Json* result, int* error_code,
                                   std::string* error) {
  const std::string command = params.at("command").get<std::string>();
  const Json arguments = params.value("arguments", Json::array());
  if (command == kOpenSourceCommand) {
    const std::string uri = arguments.at(0).get<std::string>();
    const long line = arguments.at(1).get<long>();
    const auto output = outputs_.find(uri);
    if (!WorkspacePath(uri) || output == outputs_.end()) {
      *error_code = kRequestFailed;
      *error = uri + " is not an open output in the workspace";
      return true;
    }
    // This is the lookup that answers a definition request, so the command and the request lead to
    // the same place.
    const Json location = Definition(output->second, line);
    if (location.is_null()) {
      *error_code = kRequestFailed;
      *error = "no source line is known for line " + std::to_string(line + 1);
      return true;
    }
    // The reply to this request is not waited for: its id is not in waiting_trees_, so
    // AnswerReceived ignores it.
    Send(
        Request("prg2zarvo/" + std::to_string(++next_request_), "window/showDocument",
                {{"uri", location["uri"]}, {"takeFocus", true}, {"selection", location["range"]}}));
    *result = location;
    return true;
  }
  const bool runs_batch =
      command == kConvertFileCommand || command == kStatusCommand || command == kConvertTreeCommand;
  // Opening the source line needs no batch run, so it is served even where these commands are
  // turned off.
  if (runs_batch && !settings().batch_commands) {
    *error_code = kRequestFailed;
    *error = command + " is not served here";
    return true;
  }
  if (command == kConvertFileCommand) {
    const std::string uri = arguments.at(0).get<std::string>();
    const std::optional<std::string> path = WorkspacePath(uri);
    // An output stands for its source, so the command can be given on either file. A path of
    // another kind leaves `source` empty and is refused below.
    const std::string source = !path             ? ""
                               : IsOutput(*path) ? SourceOf(*path)
                               : IsSource(*path) ? *path
                                                 : "";
    if (source.empty()) {
      *error_code = kRequestFailed;
      *error = uri + " is neither a source in the workspace nor an output beside one";
      return true;
    }
    *result = ConvertFile(source);
    return true;
  }
  if (command == kStatusCommand) {
    *result = Status();
    return true;
  }
  // ConvertTree sends the answer itself, either now or later from AnswerReceived, and kAnswerLater
  // tells the caller so. Progress uses the token sent with the command, else one the client is
  // asked to create, else none.
  if (command == kConvertTreeCommand) {
    if (params.contains("workDoneToken")) {
      ConvertTree(request_id(), params["workDoneToken"]);
    } else if (client_capabilities().contains("window") &&
               client_capabilities()["window"].value("workDoneProgress", false)) {
      // The client makes the token first; the tree is converted once it
      // has.
      const std::string id = "prg2zarvo/" + std::to_string(++next_request_);
      waiting_trees_[id] = request_id();
      Send(Request(id, "window/workDoneProgress/create", {{"token", id}}));
    } else {
      ConvertTree(request_id(), nullptr);
    }
    *error_code = kAnswerLater;
    return true;
  }
  *error_code = kInvalidParams;
  *error = "unknown command " + command;
  return true;
}

// Converts one source through a batch run and shows the result to the user. The run gets only the
// path, so changes not yet saved in the editor are not converted. A failure is thrown to the
// caller.
Json ProgramServer::ConvertFile(const std::string& source_path) {
  const BatchOutcome outcome = RunBatchCommand(settings().options, {source_path}, false);
  // The null test must come first, because a null report has no "files" to look into.
  if (outcome.report.is_null() || outcome.report["files"].empty()) {
    throw std::runtime_error(outcome.error.empty() ? "prg2zarvo: nothing was converted"
                                                   : outcome.error);
  }
  const Json& file = outcome.report["files"][0];
  Json result = {{"source", UriOfPath(source_path)},
                 {"status", file["status"]},
                 {"work_left", file["work_left"]},
                 {"errors", file["errors"]}};
  if (file["output"].is_string()) {
    const std::string output = file["output"];
    // An absolute path is used as it is. Of a relative one only the name is kept and joined to the
    // source's directory.
    result["output"] = UriOfPath(output.empty() || output[0] != '/'
                                     ? JoinPath(DirectoryOf(source_path), NameOf(output))
                                     : output);
  }
  std::string shown =
      "prg2zarvo: " + NameOf(source_path) + ": " + file["status"].get<std::string>();
  // The count is not always a number, and the message leaves it out when it is not.
  if (file["work_left"].is_number()) {
    shown += ", work left " + std::to_string(file["work_left"].get<long>());
  }
  Send(Notification("window/showMessage", {{"type", 3}, {"message", shown}}));
  return result;
}

// Sums up the whole workspace from a status run and also shows it as a message. ConvertTree reads
// "work_left", "finished" and "outputs" from the result by name, so these keys must be changed in
// both places together.
Json ProgramServer::Status() {
  const BatchOutcome outcome = RunBatchCommand(settings().options, {root()}, true);
  if (outcome.report.is_null()) {
    throw std::runtime_error(outcome.error.empty() ? "prg2zarvo: no status" : outcome.error);
  }
  const Json& summary = outcome.report["summary"];
  Json files = Json::array();
  for (const Json& file : outcome.report["files"]) {
    files.push_back(
        {{"path", file["path"]}, {"status", file["status"]}, {"work_left", file["work_left"]}});
  }
  const std::string shown = "prg2zarvo: work left " + summary["work_left"].dump() + ", " +
                            summary["finished"].dump() + " of " +
                            summary["outputs_counted"].dump() + " outputs finished, " +
                            summary["conflict"].dump() + " in conflict";
  Send(Notification("window/showMessage", {{"type", 3}, {"message", shown}}));
  return {{"work_left", summary["work_left"]}, {"outputs", summary["outputs_counted"]},
          {"finished", summary["finished"]},   {"conflicts", summary["conflict"]},
          {"edited", summary["edited"]},       {"files", std::move(files)}};
}

// Goes on with a tree conversion that was waiting for the client to create its progress token.
// Replies to other requests are not in waiting_trees_ and end here.
void ProgramServer::AnswerReceived(const Json& id, const Json& message) {
  if (!id.is_string()) return;
  const auto waiting = waiting_trees_.find(id.get<std::string>());
  if (waiting == waiting_trees_.end()) return;
  // Copied because the erasure destroys the entry. Erasing before the conversion also means that a
  // second reply with this id starts nothing.
  const Json request = waiting->second;
  waiting_trees_.erase(waiting);
  // Refused: converted all the same, without progress.
  ConvertTree(request, message.contains("error") ? Json(nullptr) : id);
}

// Converts the programs below the root and sends the answer to request `id` itself. With a null
// token the work is the same but no progress is sent. Standard exceptions are caught here, as no
// caller turns them into an answer: the progress is ended first, then the error is sent.
void ProgramServer::ConvertTree(const Json& id, const Json& token) {
  auto progress = [&](Json value) {
    if (!token.is_null()) Send(Notification("$/progress", {{"token", token}, {"value", value}}));
  };
  try {
    const std::vector<std::string> paths = ProgramFilesBelow(settings().options, root());
    progress({{"kind", "begin"},
              {"title", "prg2zarvo: converting"},
              {"message", std::to_string(paths.size()) + " files"},
              {"percentage", 0}});
    // A few runs, each over a share of the files, so that the progress is
    // told as it goes.
    const std::size_t step = paths.size() / 10 + 1;
    std::map<std::string, long> counts;
    for (std::size_t first = 0; first < paths.size(); first += step) {
      const std::vector<std::string> share(
          paths.begin() + static_cast<long>(first),
          paths.begin() + static_cast<long>(std::min(paths.size(), first + step)));
      const BatchOutcome outcome = RunBatchCommand(settings().options, share, false);
      // A share without a report adds nothing to the counts, and the shares after it still run.
      if (!outcome.report.is_null()) {
        for (const Json& file : outcome.report["files"])
          ++counts[file["status"].get<std::string>()];
      }
      // The last share may be short, so the count is capped: of 25 files in steps of 3, the ninth
      // share ends at 25, not 27. The division below cannot be by zero, as the loop does not run
      // without files.
      const std::size_t done = std::min(paths.size(), first + step);
      progress(
          {{"kind", "report"},
           {"message", std::to_string(done) + " of " + std::to_string(paths.size()) + " files"},
           {"percentage", static_cast<int>(done * 100 / paths.size())}});
    }
    // The status is taken after the last share, so it shows the workspace as the conversions left
    // it.
    Json status = Status();
    status["converted"] = counts;
    progress({{"kind", "end"},
              {"message", "work left " + std::to_string(status["work_left"].get<long>()) + ", " +
                              std::to_string(status["finished"].get<long>()) + " of " +
                              std::to_string(status["outputs"].get<long>()) + " finished"}});
    SendAnswer(id, std::move(status));
  } catch (const std::exception& e) {
    progress({{"kind", "end"}, {"message", e.what()}});
    SendError(id, kRequestFailed, e.what());
  }
}

Json ProgramServer::DiagnosticJson(const Document& document, const Diagnostic& d) const {
  const long line = d.line - 1;
  const std::string_view text = document.text.Line(line);
  const std::size_t column = d.column > 0 ? d.column - 1 : 0;
  return {{"range", RangeJson(line, CharacterOf(text, column, encoding()), line,
                              CharacterOf(text, text.size(), encoding()))},
          {"severity", SeverityOf(d.severity)},
          {"code", std::string(InfoOf(d.rule).id)},
          {"codeDescription", {{"href", RuleDocumentation()}}},
          {"source", "prg2zarvo"},
          {"message", d.message}};
}

Json ProgramServer::SourceDiagnostics(const Document& document,
                                      const ProgramConversion& conversion) const {
  Json diagnostics = Json::array();
  for (const Diagnostic& d : conversion.diagnostics) {
    diagnostics.push_back(DiagnosticJson(document, d));
  }
  return diagnostics;
}

// Returns false for a method not served here and leaves it to the caller. True means that it was
// dealt with, through either *result or *error_code and *error.
bool ProgramServer::HandleRequest(const std::string& method, const Json& params, Json* result,
                                  int* error_code, std::string* error) {
  if (method == "workspace/executeCommand")
    return ExecuteCommand(params, result, error_code, error);
  if (method != "textDocument/hover" && method != "textDocument/codeAction" &&
      method != "textDocument/definition" && method != "textDocument/diagnostic") {
    return false;
  }
  const Document* document = DocumentOf(params, error);
  // DocumentOf has been given `error` for the reason, so only the code is set here.
  if (document == nullptr) {
    *error_code = kRequestFailed;
    return true;
  }
  // Comes before the lookup in outputs_ because PulledDiagnostics tells outputs from sources
  // itself.
  if (method == "textDocument/diagnostic") {
    *result = PulledDiagnostics(*document);
    return true;
  }
  // An output is answered from its kept state. Other documents go on to the handlers for sources,
  // which give null or an empty list for one without an entry in sources_.
  const auto output = outputs_.find(document->uri);
  if (output != outputs_.end()) {
    if (method == "textDocument/hover") {
      *result =
          OutputHover(*document, output->second, params.at("position").at("line").get<long>());
    } else if (method == "textDocument/definition") {
      *result = Definition(output->second, params.at("position").at("line").get<long>());
    } else {
      const Json& range = params.at("range");
      *result = OutputActions(*document, output->second, range.at("start").at("line").get<long>(),
                              range.at("end").at("line").get<long>(),
                              params.value("context", Json::object()));
    }
    return true;
  }
  // Definitions lead from an output to its source, so a request on a source gets null rather than
  // an error.
  if (method == "textDocument/definition") {
    *result = nullptr;
  } else if (method == "textDocument/hover") {
    *result = Hover(*document, params);
  } else {
    *result = CodeActions(*document, params);
  }
  return true;
}

// Builds the list from the kept state with the same functions as the published one, so the two
// agree. A document in neither map gets an empty full list, not an error.
Json ProgramServer::PulledDiagnostics(const Document& document) const {
  Json items = Json::array();
  const auto output = outputs_.find(document.uri);
  const auto source = sources_.find(document.uri);
  if (output != outputs_.end()) {
    items = OutputDiagnostics(document, output->second);
  } else if (source != sources_.end()) {
    items = SourceDiagnostics(document, source->second.conversion);
  }
  return {{"kind", "full"}, {"items", std::move(items)}};
}

// Shows what a source line became, according to the last conversion of its text. The client's line
// number is checked against the recorded lines before it is used as an index.
Json ProgramServer::Hover(const Document& document, const Json& params) const {
  const auto source = sources_.find(document.uri);
  if (source == sources_.end()) return nullptr;
  const long line = params.at("position").at("line").get<long>();
  const ProgramConversion& conversion = source->second.conversion;
  if (line < 0 || line >= static_cast<long>(conversion.lines.size())) return nullptr;
  const ConvertedLine& converted = conversion.lines[static_cast<std::size_t>(line)];
  std::string text;
  if (converted.output_count == 0) {
    text = "Becomes no line of the output.";
  } else {
    text = converted.output_count == 1 ? "Becomes:\n\n```\n" : "Becomes these lines:\n\n```\n";
    // The output of one source line is a consecutive run: with first_output 7 and output_count 2,
    // output[7] and output[8] are shown.
    for (long i = 0; i < converted.output_count; ++i) {
      text += conversion.output[static_cast<std::size_t>(converted.first_output + i)];
      text += '\n';
    }
    text += "```";
  }
  const std::string_view source_line = document.text.Line(line);
  return {{"contents", {{"kind", "markdown"}, {"value", text}}},
          {"range",
           RangeJson(line, 0, line, CharacterOf(source_line, source_line.size(), encoding()))}};
}

// Offers to write shortened keywords in full, singly for the lines asked about and together for
// the whole file. The edits are worked out from the open document's text.
Json ProgramServer::CodeActions(const Document& document, const Json& params) const {
  Json actions = Json::array();
  const auto source = sources_.find(document.uri);
  if (source == sources_.end()) return actions;
  const Json& range = params.at("range");
  const long first = range.at("start").at("line").get<long>();
  const long last = range.at("end").at("line").get<long>();
  const Json context = params.value("context", Json::object());
  Json all_edits = Json::array();
  for (const Diagnostic& d : source->second.conversion.diagnostics) {
    if (d.rule != Rule::kAbbreviatedKeyword || d.severity != Severity::kWarning) continue;
    const long line = d.line - 1;
    const std::string_view text = document.text.Line(line);
    std::string full;
    Json edit = ExpansionEdit(text, line, encoding(), &full);
    // The keyword is looked up again in the line itself, and a diagnostic for which none is found
    // there offers no edit.
    if (edit.is_null()) continue;
    // Collected before the range is tested, so that the action for the whole file holds every edit
    // even when the client asks about one line.
    all_edits.push_back(edit);
    if (line < first || line > last || !Wanted(context, "quickfix")) continue;
    actions.push_back({{"title", "Write " + full + " in full (safe fix)"},
                       {"kind", "quickfix"},
                       {"isPreferred", true},
                       {"diagnostics", Json::array({DiagnosticJson(document, d)})},
                       {"edit", {{"changes", {{document.uri, Json::array({edit})}}}}}});
  }
  if (!all_edits.empty() && Wanted(context, kFixAllKind)) {
    actions.push_back({{"title", "Write every shortened keyword in full (safe fixes)"},
                       {"kind", kFixAllKind},
                       {"edit", {{"changes", {{document.uri, std::move(all_edits)}}}}}});
  }
  if (Wanted(context, "source")) actions.push_back(ConvertAction(document.uri));
  return actions;
}

}  // namespace prg2zarvo
