// Paths with "/" between components.
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace prg2zarvo {

namespace {

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::size_t DriveLength(const std::string& /*path*/) { return 0; }

bool IsNameInDirectory(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

std::string CleanPath(const std::string& path) {
  if (path.empty()) return path;
  std::string cleaned = path[0] == '/' ? "/" : "";
  for (const std::string& component : SplitComponents(path)) {
    if (component == ".") continue;
    if (!cleaned.empty() && cleaned.back() != '/') cleaned += '/';
    cleaned += component;
  }
  return cleaned.empty() ? "." : cleaned;
}

std::string MirrorPath(const std::string& path) {
  std::vector<std::string> kept;
  for (const std::string& component : SplitComponents(path)) {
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
