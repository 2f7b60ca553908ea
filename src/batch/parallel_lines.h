// Converting the lines of one large source on several threads, with the
// bytes and the diagnostics of the line-by-line loop, in the same order.
#ifndef PRG2ZARVO_BATCH_PARALLEL_LINES_H_
#define PRG2ZARVO_BATCH_PARALLEL_LINES_H_

#include <cstddef>
#include <string_view>

#include "batch/diagnostics.h"
#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"

namespace prg2zarvo {

struct ParallelLines {
  // Threads that convert batches of lines; the reader (the caller) and the
  // writer come on top.
  int threads = 2;
  // Source bytes handed to a thread at a time (whole lines).
  std::size_t batch_bytes = 64 << 10;
  std::string_view line_end = "\r\n";
  ConverterOptions converter;
  // kFull or kNone: what the diagnostics get as fingerprints.
  Fingerprints fingerprints = Fingerprints::kNone;
};

struct ParallelLinesOutcome {
  // False when no thread could be started; nothing was read then.
  bool started = false;
  long lines_read = 0;
  long lines_written = 0;
  int read_error = 0;   // errno of the failed read, 0 when none failed
  int write_error = 0;  // errno of the first failed write, 0 when none failed
};

// Converts every line of `reader` as a Converter feeding a DiagnosticCollector
// (no observers) feeding a LineWriter does, line by line: writes the same
// bytes to `output`, in pieces, and appends the same diagnostics to `log`.
// The lines are cut into batches that threads convert side by side, each
// from carried texts it does not know; the few lines whose output depends on
// them (CLOSE PROCEDURE and a bare USE read them) are converted again, in
// order, once they are known, and the diagnostics are numbered and
// fingerprinted in order. Stops at the first failed read or write.
ParallelLinesOutcome ConvertLinesInParallel(LineReader& reader, ByteSink& output,
                                            DiagnosticLog& log, const ParallelLines& how);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_PARALLEL_LINES_H_
