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

// The width in columns of the terminal that `stream` is; 0 when it is none
// or does not tell.
int TerminalColumns(StandardStream stream);

// From now on, notes every change of the terminal's size (SIGWINCH) for
// TerminalResized. System calls that the signal interrupts are restarted.
void WatchTerminalSize();

// True when the terminal's size changed since the last call (once
// WatchTerminalSize was called).
bool TerminalResized();

// Puts a placeholder in the place of each standard stream the process was
// started without, one that fails every read or write as the missing stream
// would, so that no file opened later is taken for a standard stream. Call
// it first thing, before any file is opened.
void ReserveStandardStreams();

// Makes a write to a pipe that nobody reads any more fail like any other
// failed write, instead of ending the process, so that the program can
// finish what it does and say how it ended.
void IgnoreBrokenPipes();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_STANDARD_STREAMS_H_
