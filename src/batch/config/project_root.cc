/*
 * Makes a source's path absolute, cuts the project root off its front and keeps the directory part
 * of the rest.
 */
#include "batch/config/project_root.h"

#include "platform/paths.h"

namespace prg2zarvo {

std::string AbsolutePath(const std::string& current, const std::string& path) {
  const std::string joined = !path.empty() && path[0] == '/' ? path : JoinPath(current, path);
  return "/" + MirrorPath(joined);
}

std::optional<std::string> RelativeTo(const std::string& directory, const std::string& path) {
  // "/" already ends in the separator, so the general case below would miss its children.
  if (directory == "/") return path.substr(1);
  // The separator test keeps "/a/bcd" from counting as below "/a/b"; the size test refuses the
  // directory itself and keeps the index in range.
  if (path.size() <= directory.size() + 1 || path.compare(0, directory.size(), directory) != 0 ||
      path[directory.size()] != '/') {
    return std::nullopt;
  }
  return path.substr(directory.size() + 1);
}

std::optional<std::string> PlaceBelowProjectRoot(const std::string& current,
                                                 const std::string& root, const std::string& path) {
  const std::optional<std::string> relative = RelativeTo(root, AbsolutePath(current, path));
  if (!relative) return std::nullopt;
  return DirectoryOf(*relative);
}

}  // namespace prg2zarvo
