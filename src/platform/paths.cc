// Paths below a root, the same on every platform over its path functions.
#include "platform/paths.h"

namespace prg2zarvo {

std::string RootedPath::Whole() const {
  if (relative.empty()) return root.empty() ? "." : root;
  return JoinPath(root, relative);
}

RootedPath RootedPath::Parent() const { return {root, DirectoryOf(relative)}; }

std::string RootedPath::Name() const { return NameOf(relative); }

RootedPath RootedPath::Below(const std::string& name) const {
  return {root, relative.empty() ? name : JoinPath(relative, name)};
}

RootedPath SplitAtName(const std::string& path) { return {DirectoryOf(path), NameOf(path)}; }

}  // namespace prg2zarvo
