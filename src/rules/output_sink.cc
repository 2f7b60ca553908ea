/*
 * Splits passed-through lines back into single ones, writing each as an output statement with no
 * rule and then reporting its source line as ended.
 */
#include "rules/output_sink.h"

#include "text/byte_scan.h"

namespace prg2zarvo {

void OutputSink::WritePassedLines(const PassedLines& lines) {
  ForEachPassedLine(lines, [&](std::string_view line) { WritePassedLine(line, lines.row); });
}

void OutputSink::WritePassedLine(std::string_view line, StatementRow row) {
  SourceLineReport report;
  // The indent is cut from the text below because WriteOutputLine writes those blanks from the
  // count.
  report.indent = CountLeadingBlanks(line);
  report.row = row;
  WriteOutputLine(report.indent, line.substr(report.indent),
                  LineOrigin::OutputStatement(row, LineKind::kStatement, Rule::kNone));
  EndSourceLine(report);
}

}  // namespace prg2zarvo
