#include "support/outside_tools.h"

#include <unistd.h>

#include <cstdlib>

namespace prg2zarvo::test_support {

std::string FindProgram(const std::string& name) {
#ifdef _WIN32
  // The tools these tests drive are the host's, which a test under Wine
  // would reach only by running the host's programs; they are checked on
  // the POSIX build.
  (void)name;
  return "";
#endif
  if (name.find('/') != std::string::npos) {
    return ::access(name.c_str(), X_OK) == 0 ? name : "";
  }
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string directory = directories.substr(start, end - start);
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

bool ToolsRequired() {
  const char* required = std::getenv("PRG2ZARVO_REQUIRE_TOOLS");
  return required != nullptr && *required != '\0';
}

}  // namespace prg2zarvo::test_support
