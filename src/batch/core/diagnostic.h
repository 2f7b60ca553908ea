// A diagnostic: what the batch front end says about one source line, or
// about the file as a whole, as data; and its one text form.
#ifndef PRG2ZARVO_BATCH_CORE_DIAGNOSTIC_H_
#define PRG2ZARVO_BATCH_CORE_DIAGNOSTIC_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "batch/core/code_page.h"
#include "rules/rule.h"

namespace prg2zarvo {

struct Diagnostic {
  long line = 0;           // source line number, from 1
  std::size_t column = 0;  // from 1
  Severity severity = Severity::kNote;
  Rule rule = Rule::kNone;
  std::string message;  // program text in it is in the source's code page until decoded
  // Stable across line moves: a hash of the rule id, the source line's text
  // and how many earlier diagnostics of the file share both (see
  // FingerprintOf). 0 when the run shows no fingerprints.
  std::uint64_t fingerprint = 0;
};

// "PATH:LINE:COL: SEVERITY: MESSAGE [rule-id]", without a line end, PATH
// quoted when it must be (see PrintableName). Control characters inside the
// message but tab are written as C escapes (\r, \n, \033; see
// AppendCEscape), so that a diagnostic stays on one line and program text
// cannot act on a terminal.
std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic);
// The same, appended to `out`; with `color`, as GCC colours it on a terminal
// (the place bold, the severity and the rule id in the severity's colour).
void AppendDiagnostic(std::string_view path, const Diagnostic& diagnostic, std::string& out,
                      bool color = false);

// Decodes the program text of `diagnostic`'s message from `code_page` to
// UTF-8, in place.
void DecodeMessage(const CodePage& code_page, Diagnostic& diagnostic);

// The diagnostic about the file as a whole for `rule`, at line 1, column 1,
// with its fingerprint.
Diagnostic FileNote(Rule rule);

// A diagnostic's fingerprint comes from its line key (a hash of the rule id
// and the source line's text) and how many diagnostics of the file had the
// same key before it.
std::uint64_t LineKey(Rule rule, std::string_view source_line);
std::uint64_t FingerprintOf(std::uint64_t line_key, int occurrence);

// Where diagnostics go as they are made.
class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void Add(const Diagnostic& diagnostic) = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_DIAGNOSTIC_H_
