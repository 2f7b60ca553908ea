// The read-convert-write loop over a whole source, for every caller: line by
// line at first, on several threads once the source has proved large.
#ifndef PRG2ZARVO_CONVERT_CONVERSION_LOOP_H_
#define PRG2ZARVO_CONVERT_CONVERSION_LOOP_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "convert/converter.h"
#include "convert/line_reader.h"
#include "platform/byte_stream.h"
#include "rules/output_sink.h"

namespace prg2zarvo {

struct ConversionLoopOptions {
  // Threads that convert lines once the source has proved large, the
  // calling thread among them: this many, at most 8; 0 picks from the
  // processors the process may run on, at most 3, or 5 where many of the
  // lines converted first reached the rules; 1 converts every line on the
  // calling thread, in order.
  int threads = 0;
  // Source bytes converted on the calling thread, line by line, before any
  // other thread starts; a source no longer than this never starts one.
  std::size_t sequential_bytes = 1 << 20;
  // Source bytes a conversion thread reads and converts at a time (whole
  // lines), and converted line by line before what the sink gathered is
  // handed on; 0 takes 256 KiB, less for more than three threads, and
  // 96 KiB with a BatchSinkFactory.
  std::size_t batch_bytes = 0;
  std::string_view line_end = "\r\n";
  ConverterOptions converter;
  // Each thread that converts lines remembers the conversions of the lines
  // it meets (a LineMemo of its own; the calling thread's is kept from run
  // to run) and makes the calls of a line met again without converting it;
  // false converts every line afresh. Either way gives the same calls.
  bool remember_lines = true;
};

struct ConversionLoopOutcome {
  long lines = 0;           // source lines converted
  long lines_written = 0;   // output lines written
  SystemError read_error;   // the failed read, if any
  SystemError write_error;  // the first failed write, if any
  long failed_line = 0;     // a write failed while the output of this line was written (0: at the
                            // final flush)
};

// What a caller of the loop puts between the converter and the loop's
// writing of the lines, for one batch of source lines at a time: it passes
// every output line and every source line report on to the sink it was made
// with, and gathers what the caller wants to know about the lines (the batch
// front end: their diagnostics), to hand it on in the order of the source
// when the loop says so. A batch's lines are counted from 1, from when the
// sink was made or from its last BeginBatch.
class BatchSink : public OutputSink {
 public:
  // A new batch: its lines are counted from 1 again, and what was gathered
  // and not handed on is dropped.
  virtual void BeginBatch() = 0;
  // Called before each source line of the batch is converted; `text` is the
  // line as read and stays valid until the line's EndSourceLine.
  virtual void BeginSourceLine(std::string_view text) = 0;
  // Called after BeginSourceLine when the reader dropped NUL bytes from the
  // line; `column` is where the first of them stood in the source line.
  virtual void DroppedNul(std::size_t /*column*/) {}
  // Forgets what was gathered about the line just converted: its output
  // depended on lines the batch did not hold, and the loop converts it again
  // through another sink. Its number stays taken.
  virtual void DropSourceLine() = 0;
  // Hands on what was gathered about the batch's lines up to its line
  // `up_to` and not handed on before; the batch's line n is the source's
  // line lines_before + n.
  virtual void HandOn(long lines_before, long up_to) = 0;

  // Lines the converter passed through as they stand with nothing to report
  // come together, without a BeginSourceLine of their own; by default each
  // is begun and written as if it came alone.
  void WritePassedLines(const PassedLines& lines) override {
    ForEachPassedLine(lines, [&](std::string_view line) {
      BeginSourceLine(line);
      WritePassedLine(line, lines.row);
    });
  }
};

// Makes a BatchSink whose lines go on to `lines`. The loop calls it on the
// calling thread only, before it starts any other thread.
using BatchSinkFactory = std::function<std::unique_ptr<BatchSink>(OutputSink& lines)>;

// The threads that convert lines once the source has proved large, the
// calling thread among them, as options.threads says, where the process may
// run on `processors` processors and `converted_lines` of the `lines`
// converted on the calling thread so far reached the rules.
int ConversionThreads(const ConversionLoopOptions& options, int processors, long lines,
                      long converted_lines);

// Converts every line of `reader` as one Converter with options.converter
// does, line by line, and writes the output lines to `output`, each followed
// by options.line_end. Stops at the first failed read or write; what was
// converted before a failure is written (up to the failed write). The bytes
// written are exactly those of the line-by-line loop whatever the number of
// threads: lines are converted in batches side by side, and the few lines
// whose output depends on the texts carried over from earlier lines are
// converted again, in order, once those are known. Where threads cannot be
// started, fewer convert, down to the calling thread alone.
//
// With `make_sink`, the lines of each batch (and of the lines converted in
// order) go through a BatchSink of the caller's, and each batch's sink hands
// on what it gathered, in the order of the source, on the thread that writes
// the output at the time (one thread at a time). With options.threads 1 the
// loop makes one sink only, and every line goes through it in order.
ConversionLoopOutcome RunConversionLoop(LineReader& reader, ByteSink& output,
                                        const ConversionLoopOptions& options = {},
                                        const BatchSinkFactory& make_sink = nullptr);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_CONVERSION_LOOP_H_
