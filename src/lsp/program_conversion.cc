/*
 * Converts a program held in memory and records what each of its lines became. ConvertProgram runs
 * the conversion loop with two observers on the diagnostics: LineRecorder, which fills the lines,
 * the output and its origins, and the collector of work items. The loop's own output goes to a
 * string that is dropped. Diagnostics pass through a log, which is read back after the loop.
 */
#include "lsp/program_conversion.h"

#include "batch/collect/diagnostic_collector.h"
#include "batch/collect/ordered_diagnostics.h"
#include "batch/core/diagnostic_log.h"
#include "batch/core/line_feed_text.h"
#include "convert/conversion_loop.h"
#include "convert/line_reader.h"
#include "platform/byte_stream.h"

namespace prg2zarvo {

namespace {

// Keeps what each source line became.
class LineRecorder : public LineObserver {
 public:
  explicit LineRecorder(ProgramConversion& conversion) : conversion_(conversion) {}

  void SourceLine(std::string_view) override {
    ConvertedLine& line = conversion_.lines.emplace_back();
    // This is the index the next output line will get: after 3 output lines it is 3, even if this
    // source line then adds none.
    line.first_output = static_cast<long>(conversion_.output.size());
  }
  void OutputLine(std::size_t blank_count, std::string_view text,
                  const LineOrigin& origin) override {
    // The blanks come as a count apart from the text, so the two are joined here into the whole
    // line.
    std::string& line = conversion_.output.emplace_back(blank_count, ' ');
    line.append(text);
    conversion_.origins.push_back(
        {static_cast<long>(conversion_.lines.size()) - 1, origin.kind, origin.rule});
    ++conversion_.lines.back().output_count;
  }
  void EndSourceLine(const Diagnostic*, std::size_t) override {}

 private:
  ProgramConversion& conversion_;
};

}  // namespace

ProgramConversion ConvertProgram(std::string_view text, const FileSettings& settings) {
  ProgramConversion conversion;
  const bool dos = settings.dos_line_ends || !IsLineFeedText(text);
  LineReader reader(text, dos ? LineEnds::kDos : LineEnds::kLineFeed);
  DiagnosticLog log;
  OrderedDiagnostics diagnostics(log, Fingerprints::kNone, settings.selection);
  LineRecorder recorder(conversion);
  diagnostics.AddObserver(&recorder);
  WorkItemCollector items;
  diagnostics.AddObserver(&items);
  if (!dos && !reader.AtEnd()) diagnostics.AddFileNote(Rule::kLfLineEnds);

  ConversionLoopOptions loop;
  // One thread, so that the observer sees the lines in order.
  loop.threads = 1;
  loop.line_end = dos ? "\r\n" : "\n";
  loop.converter.abbreviations =
      settings.expand_abbreviations ? Abbreviations::kExpand : Abbreviations::kReport;
  loop.converter.tab_indent =
      settings.translate_tab_indent ? TabIndent::kTranslate : TabIndent::kReport;
  StringSink output;
  RunConversionLoop(reader, output, loop,
                    [&diagnostics](OutputSink& lines) { return diagnostics.MakeSink(lines); });
  // The log is read, and the items finished, only after the loop, when nothing more is added to
  // either.
  DiagnosticLog::Reader read(log);
  Diagnostic diagnostic;
  while (read.Next(&diagnostic)) conversion.diagnostics.push_back(diagnostic);
  conversion.work_items = items.Finish();
  return conversion;
}

}  // namespace prg2zarvo
