#include "batch/config/printing.h"

#include <cstdlib>
#include <cstring>

namespace prg2zarvo {

bool ColorDiagnostics(ColorWhen when) {
  switch (when) {
    case ColorWhen::kAlways:
      return true;
    case ColorWhen::kNever:
      return false;
    case ColorWhen::kAuto:
      break;
  }
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return IsTerminal(StandardStream::kError);
}

void PrintError(const std::string& text) { StandardError().Write(text.data(), text.size()); }

void PrintOutput(const std::string& text) { StandardOutput().Write(text.data(), text.size()); }

bool StandardOutputSink::Write(const char* data, std::size_t size) {
  // Once a write failed (nobody reads the pipe any more, the disk is full)
  // the stream has ended: nothing more is tried.
  if (failed_) return false;
  if (out_.Write(data, size)) return true;
  failed_ = true;
  return false;
}

}  // namespace prg2zarvo
