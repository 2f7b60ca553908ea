// The language server of prg2zarvo: what it serves on programs. In a source
// (NAME.prg) the conversion's diagnostics as the buffer changes, what each
// line becomes, and the fix that writes a shortened keyword in full. In an
// output (NAME.pgm) its open work items and conflict regions as the buffer
// changes, the source line each line came from, and the actions that finish
// an item or settle a conflict.
#ifndef PRG2ZARVO_LSP_PROGRAM_SERVER_H_
#define PRG2ZARVO_LSP_PROGRAM_SERVER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/program_conversion.h"
#include "lsp/server.h"
#include "lsp/work_items.h"

namespace prg2zarvo {

// The kind of code action that fixes every shortened keyword of a source.
inline constexpr char kFixAllKind[] = "source.fixAll.prg2zarvo";
// The kind of the action that deletes every warning line of an output left
// open: not a fix (the work they name is not done by it), so it is kept out
// of fix-all and offered only where source actions are asked for.
inline constexpr char kMarkDoneKind[] = "source.markWarningsDone.prg2zarvo";
// The command that shows an output line's source line in the editor.
inline constexpr char kOpenSourceCommand[] = "prg2zarvo.openSourceLine";
// Converts one source (named by its URI or by its output's) as a batch run
// over it does, and answers the status reached.
inline constexpr char kConvertFileCommand[] = "prg2zarvo.convertFile";
// The status of the workspace's outputs: work left, files finished,
// conflicts.
inline constexpr char kStatusCommand[] = "prg2zarvo.status";
// Converts every source of the workspace, telling its progress.
inline constexpr char kConvertTreeCommand[] = "prg2zarvo.convertWorkspace";

class ProgramServer : public Server {
 public:
  explicit ProgramServer(ServerSettings settings);

 protected:
  void AddCapabilities(Json& capabilities) override;
  void DocumentChanged(const Document& document) override;
  void DocumentClosed(const Document& document) override;
  bool HandleRequest(const std::string& method, const Json& params, Json* result, int* error_code,
                     std::string* error) override;

 private:
  struct Source {
    ProgramConversion conversion;
  };
  // An open output and what was found for it.
  struct Output {
    std::string source_path;  // empty when no source was found
    std::string source_uri;
    // The source's text as converted, and its lines decoded to UTF-8 by
    // its code page, for showing.
    std::string source_text;
    std::vector<std::string> source_lines;
    bool converted = false;
    ProgramConversion conversion;
    std::vector<EditorItem> items;
    std::vector<EditorConflict> conflicts;
    // The source line of each output line (from 0), -1 where none is known.
    std::vector<long> source_line_of;
  };

  void PublishDiagnostics(const Document& document, Json diagnostics);
  Json DiagnosticJson(const Document& document, const Diagnostic& diagnostic) const;
  Json SourceDiagnostics(const Document& document, const ProgramConversion& conversion) const;
  Json Hover(const Document& document, const Json& params) const;
  // The diagnostics of `document` as a textDocument/diagnostic answer.
  Json PulledDiagnostics(const Document& document) const;
  Json CodeActions(const Document& document, const Json& params) const;

  void OutputChanged(const Document& document);
  // The source of output `path`: NAME.prg beside it, in any letter case.
  std::string SourceOf(const std::string& path) const;
  Json OutputDiagnostics(const Document& document, const Output& output) const;
  Json OutputHover(const Document& document, const Output& output, long line) const;
  Json OutputActions(const Document& document, const Output& output, long first, long last,
                     const Json& context) const;
  Json Definition(const Output& output, long line) const;
  Json SourceLocation(const Output& output, long source_line) const;
  bool ExecuteCommand(const Json& params, Json* result, int* error_code, std::string* error);
  Json ConvertFile(const std::string& source_path);
  Json Status();
  // Converts the workspace's sources in steps, reporting each to `token`
  // (no progress when it is null), and answers request `id`.
  void ConvertTree(const Json& id, const Json& token);
  void AnswerReceived(const Json& id, const Json& message) override;

  // Tree conversions waiting for the client to make their progress token:
  // by the id of the request that asks it, the request to answer.
  std::map<std::string, Json> waiting_trees_;

  std::map<std::string, Source> sources_;
  std::map<std::string, Output> outputs_;
  std::unique_ptr<WorkItemSource> work_items_;
  int next_request_ = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_PROGRAM_SERVER_H_
