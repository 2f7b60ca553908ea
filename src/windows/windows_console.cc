// The console over the Win32 Console API: the screen cleared through the
// screen buffer, a raw line editor over console input records, and plain
// line reading when the input is redirected.
#include <chrono>
#include <thread>

#include "platform/console.h"
#include "platform/standard_streams.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

namespace {

constexpr char kBell = 7;
constexpr wchar_t kCtrlC = 3;
constexpr wchar_t kCtrlD = 4;
constexpr wchar_t kBackspace = 8;
constexpr wchar_t kCtrlZ = 26;
constexpr wchar_t kEscape = 27;

// The console input without line input, echo or Ctrl-C handling for as
// long as it lives. Keys typed ahead are kept.
class RawMode {
 public:
  explicit RawMode(HANDLE input) : input_(input) {
    if (!::GetConsoleMode(input_, &saved_)) return;
    active_ = ::SetConsoleMode(input_, 0) != 0;
  }
  ~RawMode() { Restore(); }
  void Restore() {
    if (active_) ::SetConsoleMode(input_, saved_);
    active_ = false;
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  HANDLE input_;
  DWORD saved_ = 0;
  bool active_ = false;
};

// The bytes of one UTF-16 code unit in UTF-8 (a lone surrogate as U+FFFD).
std::string Utf8Of(wchar_t c) { return Narrow(std::wstring_view(&c, 1)); }

class WindowsConsole : public Console {
 public:
  WindowsConsole()
      : input_(::GetStdHandle(STD_INPUT_HANDLE)),
        output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        input_is_terminal_(IsTerminal(StandardStream::kInput)),
        output_is_terminal_(IsTerminal(StandardStream::kOutput)) {}

  void ClearScreen() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!output_is_terminal_ || !::GetConsoleScreenBufferInfo(output_, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD origin = {0, 0};
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(output_, L' ', cells, origin, &done);
    ::FillConsoleOutputAttribute(output_, info.wAttributes, cells, origin, &done);
    ::SetConsoleCursorPosition(output_, origin);
  }

  void Write(std::string_view text) override {
    File output(reinterpret_cast<File::NativeHandle>(output_), false);
    if (!output.Write(text.data(), text.size()) && !write_error_) write_error_ = output.error();
  }

  void WriteLineBreak() override { Write("\r\n"); }

  bool ReadReply(std::size_t limit, std::string& reply) override {
    reply.clear();
    if (input_is_terminal_) return EditLine(limit, reply);
    File input(reinterpret_cast<File::NativeHandle>(input_), false);
    return ReadRedirectedReply(input, limit, reply, *this);
  }

  bool Redirected() override { return !(input_is_terminal_ && output_is_terminal_); }

  SystemError WriteError() const override { return write_error_; }

  void WaitForKey() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!input_is_terminal_) {
      char keys[16];
      File(reinterpret_cast<File::NativeHandle>(input_), false).Read(keys, sizeof keys);
      return;
    }
    RawMode raw(input_);
    ::FlushConsoleInputBuffer(input_);
    wchar_t key;
    ReadKey(&key);
  }

 private:
  // Waits for the next key press; true with the character it types (0 for
  // a key that types none, such as an arrow), false when the console input
  // fails.
  bool ReadKey(wchar_t* key) {
    for (;;) {
      INPUT_RECORD record;
      DWORD read = 0;
      if (!::ReadConsoleInputW(input_, &record, 1, &read) || read == 0) return false;
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const WORD virtual_key = record.Event.KeyEvent.wVirtualKeyCode;
      // Shift, Ctrl and Alt alone type nothing and end no wait.
      if (virtual_key == VK_SHIFT || virtual_key == VK_CONTROL || virtual_key == VK_MENU) continue;
      *key = record.Event.KeyEvent.uChar.UnicodeChar;
      return true;
    }
  }

  // The one-line editor on a console: printable keys are echoed, backspace
  // takes the last character back, Enter ends the reply.
  bool EditLine(std::size_t limit, std::string& reply) {
    RawMode raw(input_);
    for (;;) {
      wchar_t key;
      if (!ReadKey(&key)) return false;
      if (key == L'\r' || key == L'\n') {
        WriteLineBreak();
        return true;
      }
      if (key == kBackspace) {
        if (!reply.empty()) {
          // The whole of the last character, however many bytes it took.
          do {
            reply.pop_back();
          } while (!reply.empty() && (static_cast<unsigned char>(reply.back()) & 0xC0) == 0x80);
          Write("\b \b");
        }
        continue;
      }
      if (key == kCtrlC) {
        // Leave the console as it was found, then stop as Ctrl-C stops it.
        raw.Restore();
        WriteLineBreak();
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::ExitProcess(STATUS_CONTROL_C_EXIT);
      }
      // Ctrl-Z, as Ctrl-D on POSIX: the input ends.
      if ((key == kCtrlZ || key == kCtrlD) && reply.empty()) return false;
      if (key == 0 || key == kEscape || (key < 32 && key != L'\t')) continue;
      const std::string bytes = Utf8Of(key);
      if (reply.size() + bytes.size() > limit) {
        Write(std::string_view(&kBell, 1));
        continue;
      }
      reply += bytes;
      // The console shows the character itself, whatever its code page.
      DWORD written = 0;
      if (!output_is_terminal_ || !::WriteConsoleW(output_, &key, 1, &written, nullptr)) {
        Write(bytes);
      }
    }
  }

  HANDLE input_;
  HANDLE output_;
  bool input_is_terminal_;
  bool output_is_terminal_;
  SystemError write_error_;
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() { return std::make_unique<WindowsConsole>(); }

}  // namespace prg2zarvo
