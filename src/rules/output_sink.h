// Where the converter's output lines go, and what it says about each of them.
//
// Every line the converter produces leaves through OutputSink::WriteOutputLine
// at the moment it is produced, together with a LineOrigin that tells which
// stage and rule produced it. The interactive run writes the lines to the
// output file and ignores the origin; the batch front end also turns origins
// into diagnostics without re-reading the text it wrote.
#ifndef PRG2ZARVO_RULES_OUTPUT_SINK_H_
#define PRG2ZARVO_RULES_OUTPUT_SINK_H_

#include <cstddef>
#include <string_view>

#include "rules/line_origin.h"
#include "rules/source_line_report.h"

namespace prg2zarvo {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes one output line: `blank_count` blanks, then `text`, then the line end.
  virtual void WriteOutputLine(std::size_t blank_count, std::string_view text,
                               const LineOrigin& origin) = 0;
  // Called once per source line after every line written for it.
  virtual void EndSourceLine(const SourceLineReport& /*report*/) {}
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_RULES_OUTPUT_SINK_H_
