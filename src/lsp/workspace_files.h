// What the language server reads of the workspace: the settings each file
// is converted with, from its prg2zarvo.toml and the command line exactly as
// a batch run finds them, and program text read from disk, decoded by its
// code page.
#ifndef PRG2ZARVO_LSP_WORKSPACE_FILES_H_
#define PRG2ZARVO_LSP_WORKSPACE_FILES_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/configuration.h"
#include "batch/config/file_settings.h"
#include "batch/config/options.h"
#include "batch/core/code_page.h"

namespace prg2zarvo {

// The settings of one file, with the configuration they live in.
struct FileConfiguration {
  std::unique_ptr<Configuration> configuration;
  // Never null; the defaults when the configuration could not be read.
  const FileSettings* settings = nullptr;
  // Why the configuration could not be read ("prg2zarvo: ..."), or empty.
  std::string error;
};

// The settings of the file at absolute path `path`, as `options` (a command
// line without operands) and the prg2zarvo.toml that governs the file give
// them. The configuration file is read again each time, so that an edit of
// it counts at once.
FileConfiguration ConfigurationOf(const Options& options, const std::string& path);

// The code page the program text of a file is shown in: the one its
// settings name, else UTF-8 when `bytes` are UTF-8 with a character of two
// bytes or more, else the default (cp437), as the batch front end decides.
const CodePage& CodePageOf(const FileSettings& settings, std::string_view bytes);

// The folders in which the source of the output at absolute path `output`
// lies when the output was written under an output directory (-o or
// `output-dir`), as the batch front end places it: the configuration that
// governs the output's folder, else that of the workspace folder
// `workspace`, names the output directory; below it the output keeps its
// source's place below the project root (the folder of that
// prg2zarvo.toml), or, when no configuration file governs, below a copy of
// the workspace folder. Empty when no output directory holds it.
std::vector<std::string> SourceDirectoriesOf(const Options& options, const std::string& workspace,
                                             const std::string& output);

// Reads the regular file at `path` (at most `limit` bytes); false when it
// cannot be read, is no regular file (a FIFO, a device) or is longer.
bool ReadWorkspaceFile(const std::string& path, std::size_t limit, std::string* bytes);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_WORKSPACE_FILES_H_
