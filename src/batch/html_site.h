// The review site of --html DIR: index.html (see index_page.h), rules.html
// (rules_page.h) and one page per converted file (html_page.h), each named
// as page_names.h says. Static files with relative links only: no server, no
// script, nothing fetched from elsewhere.
#ifndef PRG2ZARVO_BATCH_HTML_SITE_H_
#define PRG2ZARVO_BATCH_HTML_SITE_H_

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/discovery.h"
#include "batch/summary.h"
#include "platform/byte_stream.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// Writes the site into its directory: the pages of the files as they are
// converted, then the rules page and the index.
class HtmlSite {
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

  // Writes rules.html and then index.html, linking the page of each record
  // whose has_page is set. Call after the last page. Returns the error lines.
  std::vector<std::string> Finish(const std::vector<FileRecord>& records) const;

 private:
  std::string WriteFile(const std::string& name, std::string_view content) const;

  std::string directory_;
  std::unordered_map<std::string, std::string> page_names_;  // by source path
  unsigned mode_;
  bool dry_run_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_HTML_SITE_H_
