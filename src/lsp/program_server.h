// The language server of prg2zarvo: what it serves on programs. In a source
// (NAME.prg) the conversion's diagnostics as the buffer changes, what each
// line becomes, and the fix that writes a shortened keyword in full.
#ifndef PRG2ZARVO_LSP_PROGRAM_SERVER_H_
#define PRG2ZARVO_LSP_PROGRAM_SERVER_H_

#include <map>
#include <string>

#include "lsp/program_conversion.h"
#include "lsp/server.h"

namespace prg2zarvo {

// The kind of code action that fixes every shortened keyword of a source.
inline constexpr char kFixAllKind[] = "source.fixAll.prg2zarvo";

class ProgramServer : public Server {
 public:
  explicit ProgramServer(ServerSettings settings) : Server(std::move(settings)) {}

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

  void PublishDiagnostics(const Document& document, Json diagnostics);
  Json DiagnosticJson(const Document& document, const Diagnostic& diagnostic) const;
  Json SourceDiagnostics(const Document& document, const ProgramConversion& conversion) const;
  Json Hover(const Document& document, const Json& params) const;
  Json CodeActions(const Document& document, const Json& params) const;

  std::map<std::string, Source> sources_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_PROGRAM_SERVER_H_
