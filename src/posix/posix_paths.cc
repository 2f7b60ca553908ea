// Paths with "/" between components and no drives.
#include "platform/paths.h"

namespace prg2zarvo {

bool IsPathSeparator(char c) { return c == '/'; }

std::size_t DriveLength(const std::string& /*path*/) { return 0; }

}  // namespace prg2zarvo
