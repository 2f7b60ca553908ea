/*
 * Gathers the identities of the run's sources, outputs and state files, then holds the report
 * paths, the review site's directory and standard output against them. RunFiles does its lookups
 * once, in its constructor, and answers with a phrase that completes an error line, or with an
 * empty string when the target is free. Paths that exist are matched by identity; others by the
 * names above them and by their directory.
 */
#include "batch/report/report_targets.h"

#include <utility>

#include "batch/core/file_error.h"
#include "platform/paths.h"
#include "platform/standard_streams.h"
#include "state/manifest.h"

namespace prg2zarvo {

namespace {

// What the run reads and writes for itself, by identity.
class RunFiles {
 public:
  // Keeps a reference to `source_ids`, which must outlive this object. Files with an error,
  // skipped files and standard input add nothing here.
  RunFiles(const std::vector<SourceFile>& files, const std::set<FileId>& source_ids)
      : sources_(source_ids) {
    std::set<std::string> directories;
    for (const SourceFile& file : files) {
      if (!file.error.empty() || !file.skipped.empty() || file.standard_input) continue;
      FileInfo info;
      // PathInfoBelow returns an error, so the negated call means the path is there. An output not
      // yet written fails here and is covered by names_ below.
      if (!PathInfoBelow(file.output_place.Below(file.output_name), Links::kNotFollowed, &info)) {
        outputs_.insert(info.id);
      }
      if (!PathInfoBelow(file.output_place, Links::kNotFollowed, &info)) {
        names_.emplace(info.id, file.output_name);
      }
      // Files that share an output directory share its state, which is looked up once.
      if (!directories.insert(file.output_place.Whole()).second) continue;
      for (const RootedPath& state :
           {StateFolder(file.output_place), StatePath(file.output_place, kBasesFolderName)}) {
        if (!PathInfoBelow(state, Links::kNotFollowed, &info)) state_folders_.insert(info.id);
      }
      for (const RootedPath& state : {StatePath(file.output_place, kManifestName),
                                      StatePath(file.output_place, kStateLockName),
                                      file.output_place.Below(std::string(kOlderManifestName))}) {
        if (!PathInfoBelow(state, Links::kNotFollowed, &info)) state_files_.insert(info.id);
      }
    }
  }

  // What the file of `info` is to the run; empty when nothing.
  std::string WhatIs(const FileInfo& info) const {
    if (sources_.count(info.id) > 0) return "a source of this run";
    if (outputs_.count(info.id) > 0) return "an output of this run";
    if (state_folders_.count(info.id) > 0) return "a state folder";
    if (state_files_.count(info.id) > 0) return "a state file";
    return std::string();
  }

  // The same for PATH, which may not exist yet.
  std::string WhatIs(const std::string& path) const {
    // Goes from the surest evidence to the weakest: the names above the path, the identity of what
    // is there, then the directory's identity with the last name.
    const std::string cleaned = CleanPath(path);
    // Climbs one directory at a time, so a report several levels below a state folder is caught
    // even when that folder does not exist yet. The test of `up` ends the loop where DirectoryOf
    // gives back its argument.
    for (std::string rest = cleaned; !rest.empty() && rest != "." && rest != "/";) {
      if (NameOf(rest) == kStateFolderName) return "inside a state folder";
      const std::string up = DirectoryOf(rest);
      if (up == rest) break;
      rest = up;
    }
    FileInfo info;
    // Links are followed, so a report path that is a link to a source counts as that source.
    if (!PathInfo(cleaned, Links::kFollow, &info)) {
      std::string what = WhatIs(info);
      if (!what.empty()) return what;
    }
    std::string directory = DirectoryOf(cleaned);
    // A bare name such as r.json has no directory part and lies in the current one.
    if (directory.empty()) directory = ".";
    FileInfo holder;
    // With no directory to identify, no identity can match and the path is let through.
    if (PathInfo(directory, Links::kFollow, &holder)) return std::string();
    if (state_folders_.count(holder.id) > 0) return "inside a state folder";
    if (names_.count({holder.id, NameOf(cleaned)}) > 0) return "an output of this run";
    return std::string();
  }

 private:
  const std::set<FileId>& sources_;
  std::set<FileId> outputs_;
  // The outputs by their directory and name, there or not.
  std::set<std::pair<FileId, std::string>> names_;
  std::set<FileId> state_folders_;
  std::set<FileId> state_files_;
};

}  // namespace

std::vector<std::string> RefusedReportTargets(const Options& options,
                                              const std::vector<SourceFile>& files,
                                              const std::set<FileId>& source_ids) {
  std::vector<std::string> errors;
  bool to_standard_output = options.diff;
  const bool any = options.diff || !options.html_dir.empty() || !options.reports.empty();
  if (!any) return errors;
  const RunFiles run(files, source_ids);
  for (const ReportRequest& report : options.reports) {
    if (report.path == kStandardOutputReport) {
      to_standard_output = true;
      continue;
    }
    const std::string what = run.WhatIs(report.path);
    if (!what.empty())
      errors.push_back(FormatFileError(report.path, "not a report: it is " + what));
  }
  if (!options.html_dir.empty()) {
    const std::string what = run.WhatIs(options.html_dir);
    if (!what.empty()) {
      errors.push_back(FormatFileError(options.html_dir, "not the review site: it is " + what));
    }
  }
  if (to_standard_output) {
    FileInfo info;
    const File output = StandardOutput();
    // A terminal or a pipe is not a regular file and needs no check. This catches a shell
    // redirection onto one of the run's own files.
    if (!output.Info(&info) && info.kind == FileKind::kRegular) {
      const std::string what = run.WhatIs(info);
      if (!what.empty()) {
        errors.push_back(FormatFileError("standard output", "not written to: it is " + what));
      }
    }
  }
  return errors;
}

}  // namespace prg2zarvo
