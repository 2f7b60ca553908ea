/*
 * Writes the review site's files into one directory. The constructor settles the page name of
 * every source before any page exists, and WritePage and Finish both look names up there, so the
 * index links to the names the pages were written under. Open comes first, since the files need
 * their directory, and Finish last.
 */
#include "batch/html_site.h"

#include "batch/file_error.h"
#include "batch/index_page.h"
#include "batch/page_names.h"
#include "batch/rules_page.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"

namespace prg2zarvo {

HtmlSite::HtmlSite(std::string directory, const std::vector<SourceFile>& files, unsigned mode,
                   bool dry_run)
    : directory_(std::move(directory)), mode_(mode), dry_run_(dry_run) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const SourceFile& file : files) paths.push_back(file.path);
  std::vector<std::string> names = AssignPageNames(paths);
  // Names are matched to paths by position, so AssignPageNames must keep the order. A path listed
  // twice would keep its first name, as emplace does not replace.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    page_names_.emplace(paths[i], std::move(names[i]));
  }
}

std::string HtmlSite::Open() const {
  const SystemError error = MakeDirectories(directory_);
  return error ? FormatFileError(directory_, ErrorText(error)) : std::string();
}

std::string HtmlSite::WriteFile(const std::string& name, std::string_view content) const {
  const std::string path = JoinPath(directory_, name);
  const SystemError error = ReplaceFileAtomically(path, content, mode_);
  return error ? FormatFileError(path, ErrorText(error)) : std::string();
}

std::string HtmlSite::WritePage(const std::string& path,
                                const std::function<SystemError(ByteSink&)>& write) const {
  const auto it = page_names_.find(path);
  if (it == page_names_.end()) return FormatFileError(path, "no page name");
  const std::string page_path = JoinPath(directory_, it->second);
  TemporaryFile temporary;
  SystemError error = temporary.Create(page_path);
  // Each step runs only if the ones before it succeeded, so a page that failed halfway is not
  // committed.
  if (!error) error = write(temporary.file());
  if (!error) error = temporary.Commit(mode_, Durability::kRenameOnly);
  return error ? FormatFileError(page_path, ErrorText(error)) : std::string();
}

std::vector<std::string> HtmlSite::Finish(const std::vector<FileRecord>& records) const {
  std::vector<std::string> errors;
  // A failure here is collected rather than returned at once, so that the index is still written.
  std::string error = WriteFile(kRulesPageName, RenderRulesPage());
  if (!error.empty()) errors.push_back(std::move(error));
  std::vector<std::string> pages;
  pages.reserve(records.size());
  for (const FileRecord& record : records) {
    const auto it = page_names_.find(record.path);
    // Records without a page get an empty name, which keeps `pages` parallel to `records`.
    pages.push_back(record.has_page && it != page_names_.end() ? it->second : std::string());
  }
  error = WriteFile(kIndexPageName, RenderIndexPage(records, pages, dry_run_));
  if (!error.empty()) errors.push_back(std::move(error));
  return errors;
}

}  // namespace prg2zarvo
