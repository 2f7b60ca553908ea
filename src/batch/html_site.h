// The review site of --html DIR: index.html (the run's summary, the files by
// manual work left, counts and charts per rule), rules.html (what each rule
// means) and one page per converted file. Static files with relative links
// only: no server, no script, nothing fetched from elsewhere.
#ifndef PRG2ZARVO_BATCH_HTML_SITE_H_
#define PRG2ZARVO_BATCH_HTML_SITE_H_

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/discovery.h"
#include "batch/job.h"
#include "batch/summary.h"
#include "platform/byte_stream.h"
#include "platform/system_error.h"

namespace prg2zarvo {

inline constexpr char kIndexPageName[] = "index.html";
inline constexpr char kRulesPageName[] = "rules.html";

// The page name of a source path: the path with leading slashes dropped,
// letters, digits, '-' and '.' kept, each '/' written "__" and every other
// byte (and a leading '.') "_XX" in hex, then ".html". Never holds a '/',
// never starts with '.', so it names a file inside the site's directory. A
// name that would be longer than a file name may be is cut and ends in a
// hash of the whole path.
std::string PageFileName(std::string_view path);

// Page names for `paths`, in the same order: PageFileName made unique without
// regard to letter case (so that the site survives a copy to a file system
// that ignores it) by "-2", "-3" ... ahead of ".html", and never the name of
// the index or rules page.
std::vector<std::string> AssignPageNames(const std::vector<std::string>& paths);

// rules.html, from the rule table behind --list-rules.
std::string RenderRulesPage();

// index.html for `records`; page_names[i] is the page of records[i], empty
// when it has none.
std::string RenderIndexPage(const std::vector<FileRecord>& records,
                            const std::vector<std::string>& page_names, bool dry_run);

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
  std::string WritePage(const std::string& path, std::string_view page) const;

  // Writes rules.html and then index.html, linking the page of each record
  // whose has_page is set. Call after the last page. Returns the error lines.
  std::vector<std::string> Finish(const std::vector<FileRecord>& records) const;

  bool dry_run() const { return dry_run_; }

 private:
  std::string WriteFile(const std::string& name, std::string_view content) const;

  std::string directory_;
  std::unordered_map<std::string, std::string> page_names_;  // by source path
  unsigned mode_;
  bool dry_run_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_HTML_SITE_H_
