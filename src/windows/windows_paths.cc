// Paths with "/" between components, as everything above the platform
// takes them; a backslash a person typed separates components too, and a
// drive ("C:") stays with the root. SystemPath turns them into the
// system's own form at the edge.
#include "platform/paths.h"

namespace prg2zarvo {

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t DriveLength(const std::string& path) {
  const bool letter = path.size() >= 2 && path[1] == ':' &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter ? 2 : 0;
}

}  // namespace prg2zarvo
