// Helpers of the batch tests: scratch directories, files, and runs of the
// real binary with captured output.
#ifndef PRG2ZARVO_TESTS_BATCH_BATCH_TEST_UTIL_H_
#define PRG2ZARVO_TESTS_BATCH_BATCH_TEST_UTIL_H_

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace prg2zarvo::testing {

// A directory removed with everything in it at the end of the test.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = std::filesystem::temp_directory_path() / "prg2zarvo-batch-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed by one
  std::string out;
  std::string err;
};

struct RunSettings {
  std::string directory;   // working directory of the run; empty: the test's
  std::string input;       // standard input
  bool as_nobody = false;  // drop root rights in the child first
};

// Runs the built prg2zarvo with `args`, standard input from `settings.input`,
// and returns what it wrote and its exit status.
inline RunResult RunBinary(const std::vector<std::string>& args, const RunSettings& settings = {}) {
  ScratchDirectory io;
  const std::string in_path = io / "stdin";
  const std::string out_path = io / "stdout";
  const std::string err_path = io / "stderr";
  WriteFile(in_path, settings.input);
  chmod(io.path().c_str(), 0777);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!settings.directory.empty() && chdir(settings.directory.c_str()) != 0) _exit(126);
    if (settings.as_nobody) {
      const gid_t nobody_group = 65534;
      const uid_t nobody = 65534;
      if (setgroups(0, nullptr) != 0 || setresgid(nobody_group, nobody_group, nobody_group) != 0 ||
          setresuid(nobody, nobody, nobody) != 0) {
        _exit(125);
      }
    }
    std::vector<char*> argv;
    std::string binary = PRG2ZARVO_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  RunResult result;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

// Every file below `root` (relative paths, sorted), symbolic links included.
inline std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> names;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    names.push_back(it->path().lexically_relative(root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace prg2zarvo::testing

#endif  // PRG2ZARVO_TESTS_BATCH_BATCH_TEST_UTIL_H_
