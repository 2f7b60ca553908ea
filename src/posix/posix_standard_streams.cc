// The standard streams as descriptors 0, 1 and 2.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/standard_streams.h"

namespace prg2zarvo {

File StandardInput() { return File(STDIN_FILENO, false); }
File StandardOutput() { return File(STDOUT_FILENO, false); }
File StandardError() { return File(STDERR_FILENO, false); }

namespace {

int DescriptorOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return STDIN_FILENO;
    case StandardStream::kOutput:
      return STDOUT_FILENO;
    case StandardStream::kError:
      return STDERR_FILENO;
  }
  return STDERR_FILENO;
}

// Lock-free, so that the handler may set it on any thread.
std::atomic<bool> terminal_resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoteResize(int /*signal*/) { terminal_resized.store(true); }

}  // namespace

bool IsTerminal(StandardStream stream) { return ::isatty(DescriptorOf(stream)) == 1; }

int TerminalColumns(StandardStream stream) {
  struct winsize size {};
  if (::ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void WatchTerminalSize() {
  struct sigaction action {};
  action.sa_handler = NoteResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, nullptr);
}

bool TerminalResized() { return terminal_resized.exchange(false); }

void ReserveStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Opened the wrong way round, so that a read of the input or a write of
    // an output fails with EBADF as it does on a closed descriptor.
    const int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (placeholder < 0 || placeholder == fd) continue;
    ::dup2(placeholder, fd);
    ::close(placeholder);
  }
}

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace prg2zarvo
