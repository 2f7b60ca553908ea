/*
 * Starts programs as child processes, over pipes or on a pseudo-terminal, and collects their
 * output and exit status. RunBinary runs one to its end, StartProcess and StopProcess bracket one
 * in the background, and TerminalSession drives an interactive one by typing and waiting for text.
 * RunBinary and StartProcess learn through a close-on-exec status pipe whether exec worked. In a
 * session Start comes first, the waiting methods gather output in `transcript_` through ReadSome,
 * and Reap sets `ended_`, after which the child is neither signalled nor waited for again.
 */
#include "support/run_binary.h"

#ifndef _WIN32

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace prg2zarvo::test_support {

namespace {

// Long enough for a loaded machine; only a hung child ever reaches it.
constexpr int kPatienceMilliseconds = 30000;

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Closes every descriptor from 3 up except `keep`, in a forked child.
void CloseOtherDescriptors(int keep) {
  const long max_fd = ::sysconf(_SC_OPEN_MAX);
  const int limit = max_fd > 0 && max_fd < 65536 ? static_cast<int>(max_fd) : 65536;
  for (int fd = 3; fd < limit; ++fd) {
    if (fd != keep) ::close(fd);
  }
}

// The pointers lead into `argv`, which must stay alive and unchanged until exec; the final null
// ends the list for execv. Callers build this before fork, since allocating in the child of a
// threaded process can deadlock.
std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> result;
  for (const std::string& arg : argv) result.push_back(const_cast<char*>(arg.c_str()));
  result.push_back(nullptr);
  return result;
}

// In a forked child: tells the parent through `status_fd` that the child could
// not start, and ends it.
[[noreturn]] void FailChild(int status_fd) {
  const char failed = 'x';
  [[maybe_unused]] ssize_t n = ::write(status_fd, &failed, 1);
  ::_exit(127);
}

// In the parent: true when the child wrote nothing to its status pipe before
// exec closed it.
bool ChildStarted(int status_fd) {
  // A successful exec closes the write end and read returns 0; FailChild's byte makes it return 1.
  // The parent must have closed its own copy of that end first, or the read would wait forever
  // after a successful exec.
  char c;
  ssize_t n;
  do {
    n = ::read(status_fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  ::close(status_fd);
  return n == 0;
}

// Sets one of the two and leaves the other as the caller had it: an exit with 3 writes only
// `exit_status`, a SIGKILL only `signal`.
void DecodeStatus(int status, int* exit_status, int* signal) {
  if (WIFEXITED(status)) *exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) *signal = WTERMSIG(status);
}

}  // namespace

std::string BinaryPath() { return PRG2ZARVO_BINARY; }

bool BecomeUser(uid_t user) {
  if (::geteuid() != 0) return true;
  // The user id goes last, since without root's rights the groups could no longer be changed.
  return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
         ::setresuid(user, user, user) == 0;
}

std::string CopyBinaryTo(const std::string& directory) {
  const std::string copy = directory + "/prg2zarvo";
  const int from = ::open(BinaryPath().c_str(), O_RDONLY | O_CLOEXEC);
  // The mode is subject to the umask and ignored for a file that exists, hence the chmod below.
  const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  char buffer[1 << 16];
  ssize_t n = 0;
  while (from >= 0 && to >= 0 && (n = ::read(from, buffer, sizeof buffer)) > 0) {
    if (::write(to, buffer, static_cast<std::size_t>(n)) != n) break;
  }
  if (from >= 0) ::close(from);
  if (to >= 0) ::close(to);
  EXPECT_EQ(n, 0) << "copying the binary to " << copy;
  ::chmod(copy.c_str(), 0755);
  return copy;
}

RunResult RunBinary(const RunRequest& request, const std::string& binary) {
  RunResult result;
  int in[2], out[2], err[2], status[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
      ::pipe2(status, O_CLOEXEC) != 0) {
    result.setup_failed = true;
    return result;
  }
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), request.args.begin(), request.args.end());
  std::vector<char*> argument_vector = ArgumentVector(argv);
  // A child that stops reading its input must not kill the test.
  ::signal(SIGPIPE, SIG_IGN);

  // The parent closes the child's ends right after the fork; its own copies of the output ends
  // would keep the reads below from ever seeing the end.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // The status pipe has to survive until exec. SIGPIPE is then set back to its default, because
    // an ignored signal stays ignored across exec.
    CloseOtherDescriptors(status[1]);
    ::signal(SIGPIPE, SIG_DFL);
    if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0) FailChild(status[1]);
    if (request.setup && !request.setup()) FailChild(status[1]);
    ::execv(binary.c_str(), argument_vector.data());
    FailChild(status[1]);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(status[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    ::close(status[0]);
    result.setup_failed = true;
    return result;
  }

  // Feed the input and collect both outputs at once, so that neither side
  // blocks on a full pipe.
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  std::size_t fed = 0;
  int input_fd = in[1];
  if (request.input.empty()) {
    ::close(input_fd);
    input_fd = -1;
  }
  int output_fds[2] = {out[0], err[0]};
  std::string* outputs[2] = {&result.out, &result.err};
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
  bool timed_out = false;
  while (input_fd >= 0 || output_fds[0] >= 0 || output_fds[1] >= 0) {
    // poll skips negative descriptors and reports no events for them, so finished streams can keep
    // their slots.
    struct pollfd fds[3] = {
        {output_fds[0], POLLIN, 0}, {output_fds[1], POLLIN, 0}, {input_fd, POLLOUT, 0}};
    const int ready = ::poll(fds, 3, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up is reported though only POLLIN was asked for, and once the pipe is drained the
      // read returns 0.
      if (fds[i].revents == 0) continue;
      char buffer[1 << 14];
      const ssize_t n = ::read(output_fds[i], buffer, sizeof buffer);
      if (n > 0) {
        outputs[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(output_fds[i]);
        output_fds[i] = -1;
      }
    }
    if (fds[2].revents != 0) {
      const ssize_t n = ::write(input_fd, request.input.data() + fed, request.input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      // The pipe may take only a part: if 65536 of 100000 bytes go first, `fed` makes the next
      // write start there. A child that closed its input gives EPIPE, which ends the feeding
      // without failing the run.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || fed == request.input.size()) {
        ::close(input_fd);
        input_fd = -1;
      }
    }
  }
  if (input_fd >= 0) ::close(input_fd);
  for (int fd : output_fds) {
    if (fd >= 0) ::close(fd);
  }
  if (timed_out) {
    ADD_FAILURE() << binary << " did not end; killed";
    ::kill(pid, SIGKILL);
  }
  result.setup_failed = !ChildStarted(status[0]);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  DecodeStatus(wait_status, &result.exit_status, &result.signal);
  return result;
}

RunResult RunPrg2zarvo(const std::vector<std::string>& args, const std::string& directory,
                       const std::string& input) {
  RunRequest request;
  request.args = args;
  request.directory = directory;
  request.input = input;
  return RunBinary(request);
}

// `argv[0]` must be a path, as execv does not search PATH. Returns the pid once exec has
// succeeded; the caller then has to pass it to StopProcess, which reaps the child. One that could
// not start is reaped here.
pid_t StartProcess(const std::vector<std::string>& argv) {
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argument_vector = ArgumentVector(argv);
  const pid_t pid = ::fork();
  if (pid == 0) {
    CloseOtherDescriptors(status[1]);
    ::execv(argument_vector[0], argument_vector.data());
    FailChild(status[1]);
  }
  ::close(status[1]);
  if (pid < 0) {
    ::close(status[0]);
    return -1;
  }
  if (!ChildStarted(status[0])) {
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

void StopProcess(pid_t pid) {
  // Lets StartProcess's -1 through harmlessly: kill with -1 or 0 would signal a whole set of
  // processes.
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

TerminalSession::~TerminalSession() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    Reap();
  }
  if (master_ >= 0) ::close(master_);
}

bool TerminalSession::Start(const std::string& directory, const std::string& binary) {
  return Start(directory, TerminalSetup(), binary);
}

bool TerminalSession::Start(const std::string& directory, const TerminalSetup& setup,
                            const std::string& binary) {
  int slave = -1;
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(setup.columns);
  size.ws_row = static_cast<unsigned short>(setup.rows);
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return false;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  struct termios settings;
  if (::tcgetattr(slave, &settings) == 0) {
    // Keeps the terminal from turning each "\n" into "\r\n", so that line ends arrive as the
    // program wrote them.
    settings.c_oflag &= static_cast<tcflag_t>(~ONLCR);
    ::tcsetattr(slave, TCSANOW, &settings);
  }
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argument_vector = ArgumentVector(argv);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(master_);
    if (::login_tty(slave) != 0) ::_exit(127);
    CloseOtherDescriptors(-1);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    for (const std::string& change : setup.environment) {
      // "TERM=xterm" sets TERM and a bare "TERM" removes it; only the first equals sign splits.
      const std::size_t equals = change.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(change.c_str());
      } else {
        ::setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
      }
    }
    ::execv(binary.c_str(), argument_vector.data());
    ::_exit(127);
  }
  ::close(slave);
  // With the slave closed here, the master's read can fail once the program has gone. True means
  // only that the fork worked: a failed exec shows as exit status 127.
  return pid_ > 0;
}

void TerminalSession::Resize(int columns, int rows) {
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

// False means that the program's side is closed or polling failed. A timeout or an interrupted
// call returns true with nothing added, so callers keep their own deadline.
bool TerminalSession::ReadSome(int milliseconds) {
  struct pollfd fd = {master_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, milliseconds);
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    transcript_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // EIO: every descriptor of the slave side is closed, the program has ended.
  return n < 0 && errno == EINTR;
}

// Blocks until the child ends. A death by signal leaves `exit_status_` as it was.
bool TerminalSession::Reap() {
  int status = 0;
  pid_t reaped;
  do {
    reaped = ::waitpid(pid_, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  ended_ = true;
  int signal = 0;
  DecodeStatus(status, &exit_status_, &signal);
  return reaped == pid_;
}

bool TerminalSession::WaitForOutput(std::string_view text, std::size_t from) {
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
  for (;;) {
    // Searched before the check of `ended_`, so text already received counts even after the
    // program has ended. `from` lets a caller pass over earlier output.
    if (transcript_.find(text, from) != std::string::npos) return true;
    const int left = MillisecondsLeft(deadline);
    if (ended_ || left == 0) return false;
    if (!ReadSome(left)) {
      Reap();
      return transcript_.find(text, from) != std::string::npos;
    }
  }
}

bool TerminalSession::WaitForRawMode() {
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
  for (;;) {
    // On the master side the settings read are those of the slave side.
    struct termios settings;
    if (::tcgetattr(master_, &settings) != 0) return false;
    if ((settings.c_lflag & ICANON) == 0) return true;
    if (ended_ || MillisecondsLeft(deadline) == 0) return false;
    // A change of mode raises no event here, so the settings are read again after at most about 10
    // ms. Reading meanwhile keeps the program from blocking on a full terminal.
    if (!ReadSome(10)) Reap();
  }
}

void TerminalSession::Type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool TerminalSession::EndsWithin(int milliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!ended_) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    // ReadSome returns at each piece of output, hence the time left is worked out anew each round.
    if (!ReadSome(left)) Reap();
  }
  return true;
}

bool TerminalSession::WaitForEnd() { return EndsWithin(kPatienceMilliseconds); }

}  // namespace prg2zarvo::test_support

#endif  // !_WIN32
