// A program's text converted in memory, as the batch front end converts a
// file (the same conversion loop, converter options and diagnostic
// collection), with what each source line became. Nothing is written.
#ifndef PRG2ZARVO_LSP_PROGRAM_CONVERSION_H_
#define PRG2ZARVO_LSP_PROGRAM_CONVERSION_H_

#include <string>
#include <string_view>
#include <vector>

#include "batch/config/file_settings.h"
#include "batch/core/diagnostic.h"
#include "batch/collect/work_items.h"
#include "rules/line_origin.h"

namespace prg2zarvo {

struct ConvertedLine {
  long first_output = 0;  // the index of its first output line, from 0
  long output_count = 0;
};

struct OutputLineOrigin {
  long source_line = 0;  // from 0
  LineKind kind = LineKind::kStatement;
  Rule rule = Rule::kNone;
};

struct ProgramConversion {
  // The diagnostics the batch front end reports for the file with these
  // settings, in order; messages hold program text as the source does.
  std::vector<Diagnostic> diagnostics;
  // What each source line became, by source line from 0.
  std::vector<ConvertedLine> lines;
  // The output's lines, without line ends, and where each came from.
  std::vector<std::string> output;
  std::vector<OutputLineOrigin> origins;
  // The work items the conversion leaves, as the batch front end collects
  // them, each open at the line it was written at.
  std::vector<WorkItem> work_items;
};

// Converts `text` with `settings`. Its lines end as the batch front end
// reads a file: at line feeds when it is line-feed text (a line feed and no
// carriage return) and the settings do not ask for the DOS rules, else by
// the DOS rules.
ProgramConversion ConvertProgram(std::string_view text, const FileSettings& settings);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_PROGRAM_CONVERSION_H_
