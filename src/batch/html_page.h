// The review page of one converted file: each source line beside the lines
// written for it, with the diagnostics linked to their rules.
#ifndef PRG2ZARVO_BATCH_HTML_PAGE_H_
#define PRG2ZARVO_BATCH_HTML_PAGE_H_

#include <string>
#include <string_view>

#include "batch/html_lines.h"
#include "batch/job.h"

namespace prg2zarvo {

// How the site names a file's status ("converted", "unchanged",
// "not overwritten", "failed").
std::string_view StatusText(FileStatus status);

// The page of `result`, whose conversion is `map`. Program text is decoded
// from code page 437 and escaped; links are relative (index.html and
// rules.html beside the page, #L12 within it). Cost is linear in the size of
// the file and its diagnostics.
std::string RenderFilePage(const FileResult& result, const LineMap& map, bool dry_run);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_HTML_PAGE_H_
