/*
 * Writes text straight to the process's standard streams; after a failed write, the sink's failure
 * flag survives later successful ones.
 */
#include "batch/printing.h"

namespace prg2zarvo {

void PrintError(const std::string& text) { StandardError().Write(text.data(), text.size()); }

void PrintOutput(const std::string& text) { StandardOutput().Write(text.data(), text.size()); }

bool StandardOutputSink::Write(const char* data, std::size_t size) {
  if (out_.Write(data, size)) return true;
  failed_ = true;
  return false;
}

}  // namespace prg2zarvo
