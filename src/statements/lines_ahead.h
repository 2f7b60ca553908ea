// What a statement row's action hands back besides its output statement, and
// how it writes lines ahead of that statement.
#ifndef PRG2ZARVO_STATEMENTS_LINES_AHEAD_H_
#define PRG2ZARVO_STATEMENTS_LINES_AHEAD_H_

#include <cstddef>
#include <string_view>

#include "rules/output_sink.h"

namespace prg2zarvo {

// What an action says about the output statement it set.
struct OutputKind {
  LineKind kind = LineKind::kStatement;
  Rule rule = Rule::kNone;
};

// Writes the lines a row puts ahead of its output statement. Each line goes
// to the sink at once, with the source line's indent as its blank count and
// an origin naming the row. The sink must outlive this object.
class LinesAhead {
 public:
  LinesAhead(OutputSink& sink, std::size_t indent, StatementRow row)
      : sink_(sink), indent_(indent), row_(row) {}

  void Write(std::string_view text, LineKind kind = LineKind::kStatement,
             Rule rule = Rule::kNone) const {
    sink_.WriteOutputLine(indent_, text, LineOrigin::AheadOf(row_, kind, rule));
  }

 private:
  OutputSink& sink_;
  std::size_t indent_;
  StatementRow row_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_LINES_AHEAD_H_
