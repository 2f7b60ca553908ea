// Finding the program files to convert and naming their outputs.
#ifndef PRG2ZARVO_BATCH_DISCOVERY_H_
#define PRG2ZARVO_BATCH_DISCOVERY_H_

#include <set>
#include <string>
#include <vector>

#include "batch/file_settings.h"
#include "batch/options.h"
#include "platform/file.h"

namespace prg2zarvo {

// The name shown for standard input.
inline constexpr char kStandardInputName[] = "<stdin>";

struct SourceFile {
  // The path to open and to show, with "." components and repeated slashes
  // taken out; kStandardInputName for standard input.
  std::string path;
  bool standard_input = false;
  // Where the output goes; empty for standard input (standard output).
  std::string output_path;
  std::string output_directory;  // "" for the current directory
  std::string output_name;
  // Set when the file cannot be converted at all: the reason, shown after
  // `path` (or after `error_path` when that is set).
  std::string error;
  std::string error_path;
  // The place among the options' operands of the one that named the file
  // (or the @LIST that did).
  std::size_t operand = 0;
  // What the file is converted and reported with; null for the defaults.
  // Set once the run's configuration is known, after discovery.
  const FileSettings* settings = nullptr;
};

struct Discovery {
  // Sorted by path, each source once.
  std::vector<SourceFile> files;
  // The identity of every source found, so that no output can replace one.
  std::set<FileId> source_ids;
  // The directory operands below which no program file was found, as shown.
  std::vector<std::string> empty_operands;
};

// Expands the operands of `options`: directories are searched recursively
// for names ending in .prg in any letter case (symbolic links to directories
// are not followed), @FILE lists are read (one path a line), "-" is standard
// input. Problems (a missing path, an unreadable directory, a directory or
// special file named like a program file) become entries with `error` set.
Discovery DiscoverSources(const Options& options);

// The directory that receives the output of `path` under the output root
// `output_dir`, as cp -r copies: a file found below the directory operand
// `root` keeps its place below the last component of `root` ("app/sub/X.prg"
// found in "/home/me/app" goes to "DIR/app/sub"); a file named as an operand
// (`root` empty) goes straight into `output_dir`. `root` and `path` are
// cleaned (see CleanPath), and `path` lies below `root`.
std::string MirroredOutputDirectory(const std::string& output_dir, const std::string& root,
                                    const std::string& path);

// True when NAME ends in ".prg" in any letter case.
bool IsProgramFileName(const std::string& name);

// NAME.prg becomes NAME.pgm, each letter of the extension keeping its case
// (".PRG" gives ".PGM", ".Prg" gives ".Pgm").
std::string OutputFileName(const std::string& name);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_DISCOVERY_H_
