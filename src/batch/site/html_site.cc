/*
 * Names, writes and finishes the pages of a review site in one directory. The constructor fixes a
 * page name per source path, and later calls look these names up without changing them. StartPage
 * hands out a page that keeps its rows while a file is converted and calls back into WritePage
 * when it is written. AddOccurrences gathers what the rules' pages show. Finish must come after
 * both: it writes the rules' pages, appends the closing part to the file pages and then writes the
 * index that links to them. Failures come back as text, empty on success.
 */
#include "batch/site/html_site.h"

#include "batch/core/file_error.h"
#include "batch/core/html_text.h"
#include "batch/site/html_page.h"
#include "batch/site/index_page.h"
#include "batch/site/page_names.h"
#include "batch/site/rules_page.h"
#include "batch/site/site_tree.h"
#include "platform/directory.h"
#include "platform/file.h"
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
  // The names come back in the order of the paths, so position pairs them. If a path is listed
  // twice, emplace keeps the first entry.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    page_names_.emplace(paths[i], std::move(names[i]));
  }
}

std::string HtmlSite::Open() const {
  const SystemError error = MakeDirectories(directory_);
  return error ? FormatFileError(directory_, ErrorText(error)) : std::string();
}

// Takes content already whole in memory; pages produced piece by piece go through WriteStreamed.
std::string HtmlSite::WriteFile(const std::string& name, std::string_view content) const {
  const std::string path = JoinPath(directory_, name);
  const SystemError error = ReplaceFileAtomically(path, content, mode_);
  return error ? FormatFileError(path, ErrorText(error)) : std::string();
}

// Each step runs when those before it succeeded, so a failed write is not committed over the page
// already there, and the first failure is returned. It is reported under the page's path, not the
// temporary file's.
std::string HtmlSite::WriteStreamed(const std::string& name,
                                    const std::function<SystemError(ByteSink&)>& write) const {
  const std::string page_path = JoinPath(directory_, name);
  TemporaryFile temporary;
  SystemError error = temporary.Create(page_path);
  if (!error) error = write(temporary.file());
  if (!error) error = temporary.Commit(mode_, Durability::kRenameOnly);
  return error ? FormatFileError(page_path, ErrorText(error)) : std::string();
}

// Returns "" for a path that was not among the constructor's files. find adds nothing to the map,
// so calls from several threads just read it.
std::string HtmlSite::PageOf(const std::string& path) const {
  const auto it = page_names_.find(path);
  return it == page_names_.end() ? std::string() : it->second;
}

std::string HtmlSite::WritePage(const std::string& path,
                                const std::function<SystemError(ByteSink&)>& write) const {
  const std::string name = PageOf(path);
  if (name.empty()) return FormatFileError(path, "no page name");
  return WriteStreamed(name, write);
}

namespace {

// The rows of a file's page, kept as they are drawn, until the site writes
// the page.
class SitePage : public FilePage {
 public:
  SitePage(const HtmlSite& site, std::size_t spill_memory, const CodePage& code_page)
      : site_(site), rows_(spill_memory, code_page) {}

  void SourceLine(std::string_view text) override { rows_.SourceLine(text); }
  void OutputLine(std::size_t blank_count, std::string_view text,
                  const LineOrigin& origin) override {
    rows_.OutputLine(blank_count, text, origin);
  }
  void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) override {
    rows_.EndSourceLine(diagnostics, count);
  }

  long placeholders() const override { return rows_.placeholders(); }
  SystemError error() const override { return rows_.error(); }
  std::string Write(const FileResult& result, bool dry_run) override {
    // The lambda uses rows_ and the arguments by reference; WritePage runs it before returning,
    // while they still exist.
    return site_.WritePage(result.path, [&](ByteSink& out) {
      return WriteFilePage(result, rows_, dry_run, out);
    });
  }

 private:
  // Not owned: the site must outlive the pages it starts.
  const HtmlSite& site_;
  PageRows rows_;
};

}  // namespace

std::unique_ptr<FilePage> HtmlSite::StartPage(std::size_t spill_memory,
                                              const CodePage& code_page) const {
  return std::make_unique<SitePage>(*this, spill_memory, code_page);
}

std::string HtmlSite::AddOccurrences(const FileResult& result) {
  // A result without a page passes an empty name even though its path may have been assigned one.
  const SystemError error = occurrences_.Add(result, result.has_page ? PageOf(result.path) : "");
  return error ? FormatFileError(result.path, ErrorText(error)) : std::string();
}

namespace {

// `rel` is written without quotes, so it must be a single word. `label` goes in as markup, which
// lets callers pass entities such as &larr;.
void AppendWalkLink(const char* rel, const char* label, const FileRecord& record,
                    const std::string& page, std::string& out) {
  out += "<a rel=";
  out += rel;
  out += " href=\"";
  AppendHtmlEscaped(page, out);
  out += "\">";
  out += label;
  out += HtmlPath(record.path);
  out += "</a>";
}

}  // namespace

// `pages` runs parallel to `records`, with "" for a record without a page. Such records are left
// out of the walk first, so the neighbours linked to have pages. With three pages the first reads
// "1 of 3 by work left" and has just a next link, the last just a previous one.
std::vector<std::string> HtmlSite::EndFilePages(const std::vector<FileRecord>& records,
                                                const std::vector<std::string>& pages) const {
  std::vector<std::size_t> walk;
  for (const std::size_t i : WorkOrder(records)) {
    if (!pages[i].empty()) walk.push_back(i);
  }
  std::vector<std::string> errors;
  std::string end;
  for (std::size_t k = 0; k < walk.size(); ++k) {
    end = "<nav class=walk>";
    if (k > 0) {
      AppendWalkLink("prev", "&larr; Previous: ", records[walk[k - 1]], pages[walk[k - 1]], end);
      end += " &middot; ";
    }
    end += "<span id=place>";
    end += GroupedNumber(static_cast<long>(k + 1));
    end += " of ";
    end += GroupedNumber(static_cast<long>(walk.size()));
    end += " by work left</span>";
    if (k + 1 < walk.size()) {
      end += " &middot; ";
      AppendWalkLink("next", "Next: ", records[walk[k + 1]], pages[walk[k + 1]], end);
      end += " &rarr;";
    }
    end += "</nav>\n</body>\n</html>\n";
    const std::string path = JoinPath(directory_, pages[walk[k]]);
    File page;
    // Appends in place, so the page must already be under its final name, and a second call would
    // add a second ending.
    SystemError error = OpenFile(path, FileAccess::kAppend, &page);
    if (!error && !page.Write(end.data(), end.size())) error = page.error();
    const SystemError closed = page.Close();
    // Closing can fail after a good write; an earlier error is kept, as it came first.
    if (!error) error = closed;
    if (error) errors.push_back(FormatFileError(path, ErrorText(error)));
  }
  return errors;
}

std::vector<std::string> HtmlSite::Finish(const std::vector<FileRecord>& records,
                                          const std::vector<HistoryEntry>& runs) const {
  std::vector<std::string> errors;
  auto keep = [&errors](std::string error) {
    if (!error.empty()) errors.push_back(std::move(error));
  };
  // Covers rules without occurrences too, so a link to a reported rule's page has a target.
  for (const RuleInfo& rule : ReportedRules()) {
    keep(WriteStreamed(RulePageName(rule.id),
                       [&](ByteSink& out) { return occurrences_.WritePage(rule, out); }));
  }
  keep(WriteFile(kRulesPageName, RenderRulesPage(occurrences_)));
  std::vector<std::string> pages;
  pages.reserve(records.size());
  // Follows has_page rather than the assigned name alone, so that the index and the walk do not
  // link to a page that was not written.
  for (const FileRecord& record : records) {
    pages.push_back(record.has_page ? PageOf(record.path) : std::string());
  }
  for (std::string& error : EndFilePages(records, pages)) keep(std::move(error));
  keep(WriteFile(kIndexPageName, RenderIndexPage(records, pages, dry_run_, runs)));
  return errors;
}

}  // namespace prg2zarvo
