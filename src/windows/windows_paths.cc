// Paths with "/" between components, as everything above the platform
// takes them; a backslash a person typed separates components too, and a
// drive ("C:") stays with the root. SystemPath turns them into the
// system's own form at the edge.
#include <string_view>

#include "platform/paths.h"

namespace prg2zarvo {

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t DriveLength(const std::string& path) {
  const bool letter = path.size() >= 2 && path[1] == ':' &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter ? 2 : 0;
}

bool IsNameInDirectory(const std::string& name) {
  if (name.empty() || name.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos) {
    return false;
  }
  // The system drops dots and blanks at the end of a name ("..." is ".."),
  // and a device's name (NUL, CON.pgm) names the device in any directory.
  if (name.back() == '.' || name.back() == ' ') return false;
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (stem == device) return false;
  }
  return !((stem.size() == 4) &&
           (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0' &&
           stem[3] <= '9');
}

}  // namespace prg2zarvo
