// Globs of source paths, as the per-path tables of a configuration file
// write them.
#ifndef PRG2ZARVO_BATCH_CONFIG_GLOB_H_
#define PRG2ZARVO_BATCH_CONFIG_GLOB_H_

#include <string_view>

namespace prg2zarvo {

// Whether `path` (relative, components separated by "/") matches `glob`:
// "*" stands for any characters but "/", "**" for any characters at all
// ("**/" also for none: "**/x.prg" matches "x.prg"), "?" for one character
// but "/", "[abc]", "[a-z]" and "[!abc]" for one character of (or not of) a
// set. A glob without "/" is matched against the path's last component
// alone, in any directory. Letters match in either case, as the names of DOS
// programs are written in both.
bool GlobMatches(std::string_view glob, std::string_view path);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_GLOB_H_
