#include "lsp/program_server.h"

#include <string_view>
#include <utility>

#include "batch/report.h"
#include "batch/version.h"
#include "convert/converter.h"
#include "lsp/workspace_files.h"
#include "statements/abbreviations.h"

namespace prg2zarvo {

namespace {

// Severities of the protocol.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSeverityInformation = 3;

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
    if (kind.substr(0, asked.size()) == asked &&
        (kind.size() == asked.size() || kind[asked.size()] == '.')) {
      return true;
    }
  }
  return false;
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
  return {{"range", RangeJson(line_number, CharacterOf(line, indent, encoding), line_number,
                              CharacterOf(line, indent + abbreviation.length, encoding))},
          {"newText", abbreviation.full}};
}

}  // namespace

void ProgramServer::AddCapabilities(Json& capabilities) {
  capabilities["hoverProvider"] = true;
  capabilities["codeActionProvider"] = {
      {"codeActionKinds", Json::array({"quickfix", kFixAllKind})}};
}

void ProgramServer::PublishDiagnostics(const Document& document, Json diagnostics) {
  Send(Notification("textDocument/publishDiagnostics", {{"uri", document.uri},
                                                        {"version", document.version},
                                                        {"diagnostics", std::move(diagnostics)}}));
}

void ProgramServer::DocumentChanged(const Document& document) {
  if (!IsSource(document.path)) return;
  const FileConfiguration configuration = ConfigurationOf(settings().options, document.path);
  if (!configuration.error.empty()) Log(2, configuration.error);
  Source& source = sources_[document.uri];
  source.conversion = ConvertProgram(document.text.text(), *configuration.settings);
  PublishDiagnostics(document, SourceDiagnostics(document, source.conversion));
}

void ProgramServer::DocumentClosed(const Document& document) {
  if (sources_.erase(document.uri) > 0) PublishDiagnostics(document, Json::array());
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

bool ProgramServer::HandleRequest(const std::string& method, const Json& params, Json* result,
                                  int* error_code, std::string* error) {
  if (method != "textDocument/hover" && method != "textDocument/codeAction") return false;
  const Document* document = DocumentOf(params, error);
  if (document == nullptr) {
    *error_code = kRequestFailed;
    return true;
  }
  if (method == "textDocument/hover") {
    *result = Hover(*document, params);
  } else {
    *result = CodeActions(*document, params);
  }
  return true;
}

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
    if (edit.is_null()) continue;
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
  return actions;
}

}  // namespace prg2zarvo
