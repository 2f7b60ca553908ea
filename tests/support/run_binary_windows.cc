// Running the binary under test on Windows: CreateProcessW with pipes for
// the three standard streams, a thread for each of them.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <thread>

#include "support/run_binary.h"

namespace prg2zarvo::test_support {

namespace {

// Long enough for a loaded machine (and Wine); only a hung child reaches it.
constexpr DWORD kPatienceMilliseconds = 60000;

std::wstring Wide(const std::string& text) { return std::filesystem::u8path(text).wstring(); }

// One argument quoted as the C runtime's parser takes it back apart.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Reads `pipe` to its end into `bytes`.
void Drain(HANDLE pipe, std::string* bytes) {
  char buffer[1 << 14];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes->append(buffer, n);
}

}  // namespace

std::string BinaryPath() { return PRG2ZARVO_BINARY; }

std::string CopyBinaryTo(const std::string& directory) {
  const std::string copy = directory + "/prg2zarvo.exe";
  EXPECT_TRUE(::CopyFileW(Wide(BinaryPath()).c_str(), Wide(copy).c_str(), FALSE)) << copy;
  return copy;
}

RunResult RunBinary(const RunRequest& request, const std::string& binary) {
  RunResult result;
  if (request.setup) {
    ADD_FAILURE() << "a setup step runs only in a forked child";
    result.setup_failed = true;
    return result;
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&in_read, &in_write, &inherited, 0) ||
      !::CreatePipe(&out_read, &out_write, &inherited, 0) ||
      !::CreatePipe(&err_read, &err_write, &inherited, 0)) {
    result.setup_failed = true;
    return result;
  }
  // The test's own ends stay with the test.
  ::SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

  std::wstring command_line = Quoted(Wide(binary));
  for (const std::string& arg : request.args) command_line += L" " + Quoted(Wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const std::wstring directory = Wide(request.directory);
  const bool started = ::CreateProcessW(
      Wide(binary).c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
      request.directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  ::CloseHandle(in_read);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  if (!started) {
    ::CloseHandle(in_write);
    ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    result.setup_failed = true;
    return result;
  }
  // Feed the input and collect both outputs at once, so that neither side
  // blocks on a full pipe.
  std::thread feeder([&] {
    DWORD n = 0;
    std::size_t fed = 0;
    while (fed < request.input.size() &&
           ::WriteFile(in_write, request.input.data() + fed,
                       static_cast<DWORD>(request.input.size() - fed), &n, nullptr)) {
      fed += n;
    }
    ::CloseHandle(in_write);
  });
  std::thread error_reader(Drain, err_read, &result.err);
  Drain(out_read, &result.out);
  if (::WaitForSingleObject(process.hProcess, kPatienceMilliseconds) == WAIT_TIMEOUT) {
    ADD_FAILURE() << binary << " did not end; killed";
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  error_reader.join();
  feeder.join();
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  result.exit_status = static_cast<int>(status);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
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

}  // namespace prg2zarvo::test_support

#endif  // _WIN32
