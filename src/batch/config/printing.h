// What the batch front end prints on its standard streams.
#ifndef PRG2ZARVO_BATCH_CONFIG_PRINTING_H_
#define PRG2ZARVO_BATCH_CONFIG_PRINTING_H_

#include <cstddef>
#include <string>

#include "batch/config/options.h"
#include "platform/byte_stream.h"
#include "platform/file.h"
#include "platform/standard_streams.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// Whether diagnostics on standard error are coloured, as --color says: with
// kAuto only on a terminal, unless NO_COLOR is set (to anything but "") or
// TERM is "dumb".
bool ColorDiagnostics(ColorWhen when);

// Writes `text` to standard error, which takes the messages; a failure to
// write them has nowhere to be reported.
void PrintError(const std::string& text);

// Writes `text` to standard output, for the commands that print only there
// (--help, --version, --list-rules).
void PrintOutput(const std::string& text);

// Writes to standard output and remembers whether a write failed, so that a
// run reports it once, at its end; after a failed write it writes nothing
// more.
class StandardOutputSink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t size) override;
  SystemError error() const override { return out_.error(); }
  bool failed() const { return failed_; }

 private:
  File out_ = StandardOutput();
  bool failed_ = false;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_PRINTING_H_
