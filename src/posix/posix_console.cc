// The console over POSIX terminals: ANSI screen clearing, a raw-mode line
// editor, and plain line reading when the input is redirected.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/console.h"
#include "platform/standard_streams.h"
#include "posix/posix_io.h"

namespace prg2zarvo {

namespace {

constexpr char kBell = 7;
constexpr char kBackspace = 8;
constexpr char kDelete = 127;
constexpr char kEscape = 27;
// The longest pause between the bytes of one key's escape sequence.
constexpr int kSequenceGapMs = 50;

// Puts a terminal into raw mode for as long as it lives. Switching either way
// keeps the keys typed ahead: a reply may be typed before the prompt shows,
// and only the key wait of the error report discards type-ahead, on purpose.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    struct termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawMode() { Restore(); }
  void Restore() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
    active_ = false;
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  int fd_;
  struct termios saved_ {};
  bool active_ = false;
};

class PosixConsole : public Console {
 public:
  PosixConsole()
      : input_is_terminal_(IsTerminal(StandardStream::kInput)),
        output_is_terminal_(IsTerminal(StandardStream::kOutput)) {}

  void ClearScreen() override {
    if (output_is_terminal_) Write("\x1b[2J\x1b[H");
  }

  void Write(std::string_view text) override {
    if (!WriteAll(STDOUT_FILENO, text.data(), text.size()) && !write_error_) {
      write_error_ = LastError();
    }
  }

  void WriteLineBreak() override { Write("\r\n"); }

  bool ReadReply(std::size_t limit, std::string& reply) override {
    reply.clear();
    if (input_is_terminal_) return EditLine(limit, reply);
    File input(STDIN_FILENO, false);
    return ReadRedirectedReply(input, limit, reply, *this);
  }

  bool Redirected() override { return !(input_is_terminal_ && output_is_terminal_); }

  SystemError WriteError() const override { return write_error_; }

  void WaitForKey() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RawMode raw(STDIN_FILENO);
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    // One read takes the whole of one key press, also a key that sends an
    // escape sequence, so that none of it is left behind for the shell.
    char keys[16];
    ReadSome(STDIN_FILENO, keys, sizeof keys);
  }

 private:
  // The one-line editor on a terminal: printable keys are echoed, backspace
  // takes the last character back, Enter ends the reply.
  bool EditLine(std::size_t limit, std::string& reply) {
    RawMode raw(STDIN_FILENO);
    for (;;) {
      char key;
      if (ReadSome(STDIN_FILENO, &key, 1) != 1) return false;
      if (key == '\r' || key == '\n') {
        WriteLineBreak();
        return true;
      }
      if (key == kBackspace || key == kDelete) {
        if (!reply.empty()) {
          reply.pop_back();
          Write("\b \b");
        }
        continue;
      }
      if (key == 3) {
        // Ctrl-C: leave the terminal as it was found, then stop as usual.
        raw.Restore();
        WriteLineBreak();
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return false;
      }
      if (key == 4 && reply.empty()) return false;  // Ctrl-D: the input ends
      if (key == kEscape) {
        SkipEscapeSequence();
        continue;
      }
      if (static_cast<unsigned char>(key) < 32 && key != '\t') continue;
      if (reply.size() >= limit) {
        Write(std::string_view(&kBell, 1));
        continue;
      }
      reply.push_back(key);
      Write(std::string_view(&key, 1));
    }
  }

  // Arrow and function keys send ESC followed by a sequence; the editor has no
  // use for them, so the whole sequence is dropped rather than typed into the
  // reply. A lone ESC is dropped too.
  void SkipEscapeSequence() {
    char c;
    if (!ReadKeyWithin(kSequenceGapMs, c)) return;
    if (c == 'O') {
      ReadKeyWithin(kSequenceGapMs, c);
      return;
    }
    if (c != '[') return;
    // Parameter and intermediate bytes up to the final byte (@ to ~).
    while (ReadKeyWithin(kSequenceGapMs, c)) {
      if (c >= 0x40 && c <= 0x7e) return;
    }
  }

  // Reads one byte if one arrives within `ms` milliseconds.
  static bool ReadKeyWithin(int ms, char& c) {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, ms) <= 0) return false;
    return ReadSome(STDIN_FILENO, &c, 1) == 1;
  }

  bool input_is_terminal_;
  bool output_is_terminal_;
  SystemError write_error_;
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace prg2zarvo
