// Path arithmetic in the platform's own syntax; nothing here looks at the
// file system.
#ifndef PRG2ZARVO_PLATFORM_PATHS_H_
#define PRG2ZARVO_PLATFORM_PATHS_H_

#include <string>

namespace prg2zarvo {

// "DIR/NAME"; NAME alone when DIR is empty.
std::string JoinPath(const std::string& directory, const std::string& name);
// The directory part of PATH ("" when it has none, "/" for a file in /).
std::string DirectoryOf(const std::string& path);
// The last component of PATH.
std::string NameOf(const std::string& path);

// PATH without "." components and repeated or trailing slashes.
std::string CleanPath(const std::string& path);

// PATH made relative so that it stays inside an output root: leading
// slashes and ".." components are dropped, "name/.." pairs cancel.
std::string MirrorPath(const std::string& path);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_PATHS_H_
