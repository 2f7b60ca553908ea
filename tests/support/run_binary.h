// Helpers for end-to-end tests of the prg2zarvo binary: running it with given
// standard input, or in a pseudo-terminal (in a scratch directory, see
// scratch_directory.h).
#ifndef PRG2ZARVO_TESTS_SUPPORT_RUN_BINARY_H_
#define PRG2ZARVO_TESTS_SUPPORT_RUN_BINARY_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo::test_support {

// The binary under test.
std::string BinaryPath();

struct RunRequest {
  // Arguments after the program name.
  std::vector<std::string> args;
  // Bytes fed to standard input through a pipe, which is closed after them.
  std::string input;
  // Working directory of the child; empty keeps the test's own.
  std::string directory;
  // Runs in the forked child after its descriptors and directory are set and
  // just before exec (so it may drop privileges or lower limits). Returning
  // false stops the child; RunResult::setup_failed then tells the test.
  // POSIX only: Windows starts a child without a step between.
  std::function<bool()> setup;
};

struct RunResult {
  std::string out;
  std::string err;
  // Exit status, or -1 when the child did not exit normally.
  int exit_status = -1;
  // The signal that ended the child, 0 when it exited.
  int signal = 0;
  // The setup step returned false or exec failed; nothing ran.
  bool setup_failed = false;
};

// Runs `binary` (default: the prg2zarvo binary) as a child process and waits
// for it. Descriptors other than the three standard ones are not inherited.
RunResult RunBinary(const RunRequest& request, const std::string& binary = BinaryPath());

// Runs the prg2zarvo binary with `args` in `directory` (empty: the test's
// own), standard input `input`.
RunResult RunPrg2zarvo(const std::vector<std::string>& args, const std::string& directory = "",
                       const std::string& input = "");

#ifndef _WIN32
// The user a child runs as when it must not be root (access checks do not
// bind root): nobody, with its own group and no other.
inline constexpr uid_t kSpareUser = 65534;

// For a RunRequest's setup: makes the child `user`, giving up root. True
// when the child is that user now, or was never root to begin with.
bool BecomeUser(uid_t user = kSpareUser);

// Copies the binary under test into DIRECTORY, executable by every user (the
// build tree may lie where another user cannot reach), and returns its path.
std::string CopyBinaryTo(const std::string& directory);

// Starts `argv` in the background and returns once exec has succeeded (-1 when
// it failed). StopProcess kills and reaps it.
pid_t StartProcess(const std::vector<std::string>& argv);
void StopProcess(pid_t pid);

#endif  // !_WIN32

#ifndef _WIN32
// How a TerminalSession starts its program.
struct TerminalSetup {
  std::vector<std::string> args;  // after the program name
  // The terminal's size.
  int columns = 80;
  int rows = 24;
  // Changes to the environment: "NAME=VALUE" sets, "NAME" alone unsets.
  std::vector<std::string> environment;
};

// The binary on the slave side of a pseudo-terminal, as if a person ran it.
// Output post-processing is off (no line feed becomes carriage return, line
// feed), so the transcript holds the very bytes the program wrote.
class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Starts `binary` in `directory`. False when no pseudo-terminal could be made.
  bool Start(const std::string& directory, const std::string& binary = BinaryPath());
  bool Start(const std::string& directory, const TerminalSetup& setup,
             const std::string& binary = BinaryPath());

  // Gives the terminal a new size; the program gets SIGWINCH.
  void Resize(int columns, int rows);

  // Reads output until the transcript holds `text` at or after `from`. False
  // when the program ends or the generous timeout passes first.
  bool WaitForOutput(std::string_view text, std::size_t from = 0);

  // Waits until the program has put the terminal into raw mode (its line
  // editor or key wait reads keys one by one), so that keys typed next are
  // neither echoed nor edited by the terminal itself. False on the timeout.
  bool WaitForRawMode();

  // Types `keys` on the terminal.
  void Type(std::string_view keys);

  // Reads output for `milliseconds` or until the program ends; true when it
  // ended (its status is then in exit_status()).
  bool EndsWithin(int milliseconds);

  // Reads output until the program ends; false on the generous timeout.
  bool WaitForEnd();

  const std::string& transcript() const { return transcript_; }
  int exit_status() const { return exit_status_; }

 private:
  // Reads what is there within `milliseconds`; false when the terminal closed.
  bool ReadSome(int milliseconds);
  bool Reap();

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exit_status_ = -1;
  std::string transcript_;
};
#endif  // !_WIN32

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_RUN_BINARY_H_
