// Helpers of the batch tests, on top of the shared ones for running the binary.
#ifndef PRG2ZARVO_TESTS_BATCH_BATCH_TEST_UTIL_H_
#define PRG2ZARVO_TESTS_BATCH_BATCH_TEST_UTIL_H_

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace prg2zarvo::batch_testing {

using test_support::RunResult;
using test_support::ScratchDirectory;

// Writes `bytes` to `path`, creating the directories on the way.
inline void WriteTree(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test_support::WriteFile(path, bytes);
}

// The bytes of `path`; "<missing>" when it cannot be read.
inline std::string Contents(const std::string& path) {
  return test_support::ReadFile(path).value_or("<missing>");
}

// Runs the binary with `args` in `directory`, standard input `input`.
inline RunResult RunPrg2zarvo(const std::vector<std::string>& args,
                              const std::string& directory = "", const std::string& input = "") {
  test_support::RunRequest request;
  request.args = args;
  request.directory = directory;
  request.input = input;
  return test_support::RunBinary(request);
}

// Every entry below `root` (relative paths, sorted), symbolic links included
// but not followed.
inline std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> names;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    names.push_back(it->path().lexically_relative(root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace prg2zarvo::batch_testing

#endif  // PRG2ZARVO_TESTS_BATCH_BATCH_TEST_UTIL_H_
