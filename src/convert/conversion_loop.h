// The per-line loop over a whole source: read, convert, write.
#ifndef PRG2ZARVO_CONVERT_CONVERSION_LOOP_H_
#define PRG2ZARVO_CONVERT_CONVERSION_LOOP_H_

#include <cstddef>
#include <string_view>

#include "convert/line_reader.h"
#include "convert/line_writer.h"

namespace prg2zarvo {

struct ConversionLoopOptions {
  // Threads that convert lines once the source has proved large; 0 picks
  // from the processors present (at most 12), 1 converts everything on the
  // calling thread.
  int threads = 0;
  // Source bytes converted on the calling thread, line by line, before any
  // other thread starts; a source no longer than this never starts one.
  std::size_t sequential_bytes = 1 << 20;
  // Source bytes handed to a conversion thread at a time (whole lines).
  std::size_t batch_bytes = 32 << 10;
  std::string_view line_end = "\r\n";
};

struct ConversionLoopOutcome {
  long lines = 0;        // source lines converted
  int read_error = 0;    // errno of the failed read, 0 when every read succeeded
  int write_error = 0;   // errno of the first failed write, 0 when none failed
  long failed_line = 0;  // a write failed while the output of this line was written (0: at the
                         // final flush)
};

// Converts every line of `reader` as Converter::ConvertLine does, one
// converter for the whole source, and writes the output lines to `output`,
// each followed by options.line_end. Stops at the first failed read or
// write; what was converted before a failure is written (up to the failed
// write). The bytes written are exactly those of the line-by-line loop
// whatever the number of threads: lines are converted in batches side by
// side, and the few lines whose output depends on the texts carried over
// from earlier lines are converted again, in order, once those are known.
ConversionLoopOutcome RunConversionLoop(LineReader& reader, ByteSink& output,
                                        const ConversionLoopOptions& options = {});

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_CONVERSION_LOOP_H_
