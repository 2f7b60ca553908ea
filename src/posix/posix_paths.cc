// Paths with "/" between components and no drives.
#include <string_view>

#include "platform/paths.h"

namespace prg2zarvo {

bool IsPathSeparator(char c) { return c == '/'; }

std::size_t DriveLength(const std::string& /*path*/) { return 0; }

bool IsNameInDirectory(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

}  // namespace prg2zarvo
