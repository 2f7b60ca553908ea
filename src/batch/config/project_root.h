// One project root: the folder of the configuration file that governs a
// source. Under an output directory a source's output keeps the source's
// place below its project root, so that one source always has one output
// whatever the working directory or the way an operand names it.
#ifndef PRG2ZARVO_BATCH_CONFIG_PROJECT_ROOT_H_
#define PRG2ZARVO_BATCH_CONFIG_PROJECT_ROOT_H_

#include <optional>
#include <string>

namespace prg2zarvo {

// `path` as an absolute path without "." or ".." components, from `current`
// (the current directory).
std::string AbsolutePath(const std::string& current, const std::string& path);

// `path` relative to `directory` (both absolute, as AbsolutePath gives
// them); nullopt when it is not below it.
std::optional<std::string> RelativeTo(const std::string& directory, const std::string& path);

// The directory, below an output root, that receives the output of the
// source `path` (named from `current`) of the project whose root is `root`
// (absolute): the source's own directory below the root ("" for a source
// in the root itself); nullopt when the source lies outside the root.
std::optional<std::string> PlaceBelowProjectRoot(const std::string& current,
                                                 const std::string& root, const std::string& path);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_PROJECT_ROOT_H_
