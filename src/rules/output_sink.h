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
#include <cstdint>
#include <string_view>

#include "rules/rule.h"

namespace prg2zarvo {

// The kind of an output line.
enum class LineKind : std::uint8_t {
  kStatement,    // a translated or passed-through statement
  kWarning,      // a line whose text begins "*!!! "
  kPlaceholder,  // a comment "* ... ???" standing where a statement could not be built
  kBlanked,      // the statement was replaced by the empty text (only the indent remains)
};

// Which stage produced a line.
enum class Stage : std::uint8_t {
  kPicture,    // the PICTURE template stage (its warning line)
  kStatement,  // the statement table: lines written ahead and the output statement
};

struct LineOrigin {
  Stage stage = Stage::kStatement;
  // Statement table row, 1 to 35 (0 for the PICTURE stage).
  int row = 0;
  LineKind kind = LineKind::kStatement;
  Rule rule = Rule::kNone;
  // True for the output statement itself, false for lines written ahead of it.
  bool is_output_statement = false;
};

// What the converter did with one source line, handed to the sink after the
// last line written for it.
struct SourceLineReport {
  std::size_t indent = 0;
  // Statement table row that produced the output statement (1 to 35).
  int row = 35;
  // The output statement was the suppress marker: nothing was written for it.
  bool suppressed = false;
  // What the row reports about its output statement, also when the statement
  // was suppressed (kSetDeletedRemoved; kLineDropped for a "-1" line).
  Rule statement_rule = Rule::kNone;
  // 1-based column of the first PICTURE keyword in the line after the in-line
  // rewrites (0 when the line holds none).
  std::size_t picture_column = 0;
  // The PICTURE clause could not be split; the line was left unchanged.
  bool picture_unsplit = false;
  // A shortened command keyword at the start of the statement, when the
  // converter looks for them: the words as written and in full. Both views
  // are valid only during EndSourceLine; empty when none was found.
  std::string_view abbreviation_written;
  std::string_view abbreviation_full;
  // The full keyword was written in place of the shortened one.
  bool abbreviation_expanded = false;
};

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
