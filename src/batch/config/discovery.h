// Finding the program files to convert and naming their outputs.
#ifndef PRG2ZARVO_BATCH_CONFIG_DISCOVERY_H_
#define PRG2ZARVO_BATCH_CONFIG_DISCOVERY_H_

#include <set>
#include <string>
#include <vector>

#include "batch/config/file_settings.h"
#include "batch/config/options.h"
#include "batch/config/run_settings.h"
#include "platform/file.h"

namespace prg2zarvo {

// The name shown for standard input.
inline constexpr char kStandardInputName[] = "<stdin>";

struct SourceFile {
  // The path to show, with "." components and repeated slashes taken out;
  // kStandardInputName for standard input.
  std::string path;
  bool standard_input = false;
  // The path to open: below the operand it was found in (a file named as
  // an operand: below its directory), and whether a symbolic link at its
  // end is followed (for an operand, or with --follow-symlinks).
  RootedPath source_place;
  Links source_links = Links::kNotFollowed;
  // Which file the source is.
  FileId source_id;
  // Where the output goes, as shown; empty for standard input (standard
  // output).
  std::string output_path;
  std::string output_directory;  // "" for the current directory
  std::string output_name;
  // The output directory to open: below -o DIR, or below the source's root.
  RootedPath output_place;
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
  // Set when the file is deliberately left alone: the reason, shown after
  // `path`.
  std::string skipped;
  // Set for an output whose source is gone (see FindOrphans): `path` names
  // the source as it was, and there is nothing to convert.
  bool orphaned = false;
};

// Consecutive files of a list, without a copy of them.
class SourceFileRange {
 public:
  // The whole of `files`; a list of files is taken where a range is.
  SourceFileRange(const std::vector<SourceFile>& files)
      : first_(files.data()), size_(files.size()) {}
  SourceFileRange(const SourceFile* first, std::size_t size) : first_(first), size_(size) {}

  const SourceFile* begin() const { return first_; }
  const SourceFile* end() const { return first_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const SourceFile& operator[](std::size_t i) const { return first_[i]; }

 private:
  const SourceFile* first_;
  std::size_t size_;
};

struct Discovery {
  // Sorted by path, each source once.
  std::vector<SourceFile> files;
  // The identity of every source found, so that no output can replace one.
  std::set<FileId> source_ids;
  // The directory operands below which no program file was found, as shown.
  std::vector<std::string> empty_operands;
};

// Expands the operands of `options`, their outputs placed as `run` says
// (beside them, or below its output directory): directories are searched recursively
// for names ending in .prg in any letter case, @FILE lists are read (one
// path a line), "-" is standard input. The search goes from directory to
// directory by their descriptors, so that depth does not matter, and
// follows no symbolic link to a directory; a link named like a program file
// is followed only with --follow-symlinks, and is an entry with `skipped`
// set otherwise. Operands are followed as named. Problems (a missing path,
// an unreadable directory, a directory or special file named like a program
// file) become entries with `error` set.
Discovery DiscoverSources(const Options& options, const RunSettings& run);

// Where the output of `path` goes below an output root, as cp -r copies: a
// file found below the directory operand `root` keeps its place below the
// last component of `root` ("app/sub/X.prg" found in "/home/me/app" goes to
// "app/sub"); a file named as an operand (`root` empty) goes straight into
// the output root (""). `root` and `path` are cleaned (see CleanPath), and
// `path` lies below `root`.
std::string MirroredBelow(const std::string& root, const std::string& path);

// True when NAME ends in ".prg" in any letter case.
bool IsProgramFileName(const std::string& name);

// NAME.prg becomes NAME.pgm, each letter of the extension keeping its case
// (".PRG" gives ".PGM", ".Prg" gives ".Pgm").
std::string OutputFileName(const std::string& name);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_DISCOVERY_H_
