// The work items of a file as the run shows them: each open one as a
// diagnostic at its line of the output, the file's state in one line, and
// its items in a JSON report.
#ifndef PRG2ZARVO_BATCH_REPORT_WORK_LISTING_H_
#define PRG2ZARVO_BATCH_REPORT_WORK_LISTING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/collect/work_items.h"
#include "batch/core/code_page.h"
#include "batch/core/diagnostic.h"
#include "batch/core/file_result.h"

namespace prg2zarvo {

// The open items of `result`, each as a diagnostic at its line of the
// output, column 1, its message decoded to UTF-8, its fingerprint the
// item's; in the order of the lines.
std::vector<Diagnostic> OpenItemDiagnostics(const FileResult& result);

// For the diagnostics of a file, taken in the order of its source lines, the
// line of the output each one's work item stands at as the run leaves the
// output: 0 for a diagnostic with no item (a note) or whose item was done by
// hand.
class DiagnosticOutputLines {
 public:
  void Reset(const FileResult& result);
  long Of(const Diagnostic& diagnostic);

 private:
  const std::vector<WorkItem>* items_ = nullptr;
  std::size_t next_ = 0;
  // Without the items, the places they were written at (the output is the
  // conversion as written), read along with the diagnostics.
  std::optional<ItemPlaces::Reader> places_;
  std::vector<ItemPlace> line_places_;  // those of the source line last asked about
  ItemPlace ahead_;                     // read, of a later line
  bool has_ahead_ = false;
};

// " (OUTPUT:LINE)": where a diagnostic shown at its source line lands in the
// output, after its rule id; OUTPUT quoted as a diagnostic's path is.
void AppendOutputPlace(std::string_view output_path, long line, std::string& out);

// "prg2zarvo: OUTPUT: STATE" for --status: finished, unfinished (with its
// count of open items) or conflict, and whether the output was edited by
// hand; empty for a file with no output to tell about.
std::string FileStateLine(const FileResult& result);

// The JSON array of the file's items, open and done: id, rule, severity,
// message, state, line (null when done), output_line, source_line and
// source_text.
std::string JsonWorkItems(const FileResult& result);

// The review page's section of a conflicted output's regions, as the output
// holds them; nothing without any.
void AppendConflictsHtml(const FileResult& result, std::string& out);

// The review page's list of the file's items: each with the place the
// conversion wrote it at (a link to its source line's row), whether it is
// open (and at which line of the output it stands now) or done; nothing for
// a file without items.
void AppendWorkItemsHtml(const FileResult& result, std::string& out);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_WORK_LISTING_H_
