// The standard streams as the process's standard handles; a terminal is a
// console.
#include <atomic>

#include "platform/standard_streams.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

namespace {

DWORD IdOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return STD_INPUT_HANDLE;
    case StandardStream::kOutput:
      return STD_OUTPUT_HANDLE;
    case StandardStream::kError:
      return STD_ERROR_HANDLE;
  }
  return STD_ERROR_HANDLE;
}

File Unowned(DWORD id) {
  return File(reinterpret_cast<File::NativeHandle>(::GetStdHandle(id)), false);
}

// The console's width as last seen, for TerminalResized; 0 before
// WatchTerminalSize.
std::atomic<int> watched_columns{0};

}  // namespace

File StandardInput() { return Unowned(STD_INPUT_HANDLE); }
File StandardOutput() { return Unowned(STD_OUTPUT_HANDLE); }
File StandardError() { return Unowned(STD_ERROR_HANDLE); }

bool IsTerminal(StandardStream stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(IdOf(stream)), &mode) != 0;
}

int TerminalColumns(StandardStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(IdOf(stream)), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// A console tells no process of a change of its size: the width is
// compared with the one last seen whenever it is asked for.
void WatchTerminalSize() {
  const int columns = TerminalColumns(StandardStream::kError);
  watched_columns.store(columns > 0 ? columns : -1);
}

bool TerminalResized() {
  const int before = watched_columns.load();
  if (before == 0) return false;
  int columns = TerminalColumns(StandardStream::kError);
  if (columns <= 0) columns = -1;
  watched_columns.store(columns);
  return columns != before;
}

void ReserveStandardStreams() {
  for (const DWORD id : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(id);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    // Opened the wrong way round, so that a read of the input or a write of
    // an output fails as it does on a missing stream.
    const HANDLE placeholder =
        ::CreateFileW(L"NUL", id == STD_INPUT_HANDLE ? GENERIC_WRITE : GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (placeholder != INVALID_HANDLE_VALUE) ::SetStdHandle(id, placeholder);
  }
}

// A write to a pipe nobody reads fails with ERROR_NO_DATA: Windows never
// ends the process for it.
void IgnoreBrokenPipes() {}

}  // namespace prg2zarvo
