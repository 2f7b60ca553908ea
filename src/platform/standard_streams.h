// The process's standard input, output and error.
#ifndef PRG2ZARVO_PLATFORM_STANDARD_STREAMS_H_
#define PRG2ZARVO_PLATFORM_STANDARD_STREAMS_H_

#include "platform/file.h"

namespace prg2zarvo {

// Each of the three as a File that does not own it, so that it is never
// closed. Each call gives a File of its own: threads that share a stream do
// not share its error().
File StandardInput();
File StandardOutput();
File StandardError();

enum class StandardStream { kInput, kOutput, kError };

// True when `stream` is a terminal.
bool IsTerminal(StandardStream stream);

// Puts a placeholder in the place of each standard stream the process was
// started without, one that fails every read or write as the missing stream
// would, so that no file opened later is taken for a standard stream. Call
// it first thing, before any file is opened.
void ReserveStandardStreams();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_STANDARD_STREAMS_H_
