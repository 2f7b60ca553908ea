// Paths with "/" between components, as everything above the platform
// takes them; a backslash a person typed separates components too, and a
// drive ("C:") stays with the root. SystemPath turns them into the
// system's own form at the edge.
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace prg2zarvo {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::vector<std::string> SplitComponents(const std::string& path, std::size_t from) {
  std::vector<std::string> components;
  std::size_t start = from;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

}  // namespace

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

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (IsSeparator(directory.back())) return directory + name;
  return directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t drive = DriveLength(path);
  const std::size_t slash = LastSeparator(path);
  if (slash == std::string::npos || slash < drive) return path.substr(0, drive);
  if (slash == drive) return path.substr(0, drive + 1);
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return path.substr(DriveLength(path));
  return path.substr(slash + 1);
}

std::string CleanPath(const std::string& path) {
  if (path.empty()) return path;
  const std::size_t drive = DriveLength(path);
  std::string cleaned = path.substr(0, drive);
  const bool absolute = drive < path.size() && IsSeparator(path[drive]);
  if (absolute) cleaned += '/';
  for (const std::string& component : SplitComponents(path, drive)) {
    if (component == ".") continue;
    if (cleaned.size() > drive && cleaned.back() != '/') cleaned += '/';
    cleaned += component;
  }
  return cleaned.empty() ? "." : cleaned;
}

std::string MirrorPath(const std::string& path) {
  std::vector<std::string> kept;
  for (const std::string& component : SplitComponents(path, DriveLength(path))) {
    if (component == ".") continue;
    if (component == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(component);
  }
  std::string mirrored;
  for (const std::string& component : kept) {
    if (!mirrored.empty()) mirrored += '/';
    mirrored += component;
  }
  return mirrored;
}

}  // namespace prg2zarvo
