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

// Source lines that the converter passed through as they stand, with
// nothing to report about them, handed on together.
struct PassedLines {
  // Their output lines exactly as written: each line, then `line_end`.
  std::string_view bytes;
  long count = 0;
  std::string_view line_end;
  // The statement row that passed them through.
  StatementRow row = StatementRow::kNone;
};

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes one output line: `blank_count` blanks, then `text`, then the line end.
  virtual void WriteOutputLine(std::size_t blank_count, std::string_view text,
                               const LineOrigin& origin) = 0;
  // Called once per source line after every line written for it.
  virtual void EndSourceLine(const SourceLineReport& /*report*/) {}
  // Stands for the calls the converter makes for each of `lines` one at a
  // time, and by default makes them (WritePassedLine); a sink that gains by
  // taking them together overrides it.
  virtual void WritePassedLines(const PassedLines& lines);

 protected:
  // The calls the converter makes for one line it passes through as it
  // stands with nothing to report, `line` without its line end:
  // WriteOutputLine with the line's indent and the rest of it, then
  // EndSourceLine.
  void WritePassedLine(std::string_view line, StatementRow row);
};

// Calls `f` with each line of `lines`, without its line end, in order.
template <typename F>
void ForEachPassedLine(const PassedLines& lines, F f) {
  std::string_view rest = lines.bytes;
  for (long i = 0; i < lines.count; ++i) {
    const std::size_t end = rest.find(lines.line_end);
    f(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + lines.line_end.size());
  }
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_RULES_OUTPUT_SINK_H_
