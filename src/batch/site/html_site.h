// The review site of --html DIR: index.html (see index_page.h), rules.html
// (rules_page.h), a page per rule (rule_pages.h) and one page per converted
// file (html_page.h), each named as page_names.h says. Static files with
// relative links only: no server, nothing fetched from elsewhere, no script
// needed to read them (a small inline one narrows the lists).
#ifndef PRG2ZARVO_BATCH_SITE_HTML_SITE_H_
#define PRG2ZARVO_BATCH_SITE_HTML_SITE_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/core/summary.h"
#include "batch/job/job.h"
#include "batch/report/work_history.h"
#include "batch/site/rule_pages.h"
#include "platform/byte_stream.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// Writes the site into its directory: the pages of the files as they are
// converted, then the rules page and the index.
class HtmlSite : public FilePages {
 public:
  // `files` are the run's sources, each given a page name; `mode` is the
  // permission bits of every file written.
  HtmlSite(std::string directory, const std::vector<SourceFile>& files, unsigned mode,
           bool dry_run);

  // Creates the directory and its missing parents. Returns "" or the error
  // line ("prg2zarvo: DIR: reason").
  std::string Open() const;

  // Writes the page of source `path`, as `write` writes it to the sink it is
  // given (returning its failure, if any), through a temporary file renamed over
  // the previous page, so that a page is never seen half written. Pages are
  // not flushed to disk one by one: a crash of the machine may cost some,
  // and the next run writes them again. Safe to call from several threads
  // for different paths. Returns "" or the error line.
  std::string WritePage(const std::string& path,
                        const std::function<SystemError(ByteSink&)>& write) const;

  // A file's page, whose rows are drawn as the file is converted and which
  // WritePage writes once it is decided.
  std::unique_ptr<FilePage> StartPage(std::size_t spill_memory,
                                      const CodePage& code_page) const override;

  // Adds the occurrences of each rule in `result`, whose page is written,
  // if it has one, to the rules' pages. Call in the order of the files,
  // from one thread at a time. Returns "" or the error line.
  std::string AddOccurrences(const FileResult& result);

  // Writes the rules' pages, rules.html and then index.html, linking the
  // page of each record whose has_page is set, and ends each of those pages
  // with the links to the files before and after it in work-left order.
  // Call after the last page. Returns the error lines.
  // With `runs`, the index charts the work left run by run.
  std::vector<std::string> Finish(const std::vector<FileRecord>& records,
                                  const std::vector<HistoryEntry>& runs = {}) const;

 private:
  std::string WriteFile(const std::string& name, std::string_view content) const;
  std::string WriteStreamed(const std::string& name,
                            const std::function<SystemError(ByteSink&)>& write) const;
  std::string PageOf(const std::string& path) const;
  // Appends the way on to the other files, and the page's end tags.
  std::vector<std::string> EndFilePages(const std::vector<FileRecord>& records,
                                        const std::vector<std::string>& pages) const;

  std::string directory_;
  std::unordered_map<std::string, std::string> page_names_;  // by source path
  unsigned mode_;
  bool dry_run_;
  RuleOccurrences occurrences_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SITE_HTML_SITE_H_
