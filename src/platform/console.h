// The console the conversion run talks to.
#ifndef PRG2ZARVO_PLATFORM_CONSOLE_H_
#define PRG2ZARVO_PLATFORM_CONSOLE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/system_error.h"

namespace prg2zarvo {

class Console {
 public:
  virtual ~Console() = default;

  // Clears the screen (nothing when the output is not a terminal).
  virtual void ClearScreen() = 0;
  // Writes text at the cursor.
  virtual void Write(std::string_view text) = 0;
  // Moves to the start of the next line (carriage return, line feed).
  virtual void WriteLineBreak() = 0;
  // Reads one reply of at most `limit` characters; keys that would make it
  // longer are refused with a beep. Enter ends the reply and the cursor moves
  // to the next line. Returns false when the input ends before a reply is
  // complete.
  virtual bool ReadReply(std::size_t limit, std::string& reply) = 0;
  // True when the input is not the keyboard or the output is not the screen.
  virtual bool Redirected() = 0;
  // Waits a moment, discards keys typed ahead and waits for one key press,
  // without echo.
  virtual void WaitForKey() = 0;
  // The first failure to write to the console, if any: what was written
  // after it may not have been seen.
  virtual SystemError WriteError() const = 0;
};

// The process's own console: standard input and output, in raw mode for the
// line editor when both are terminals.
std::unique_ptr<Console> MakeSystemConsole();

// A reply read from input that is not the keyboard, for a Console's
// ReadReply: the next line of `input`, without a trailing carriage return;
// characters past `limit` are ignored. A last line without a line feed still
// counts; nothing at all before the end does not (false). The reply is
// echoed to `console`, followed by a line break.
bool ReadRedirectedReply(File& input, std::size_t limit, std::string& reply, Console& console);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_CONSOLE_H_
