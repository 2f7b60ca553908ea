// The review page of one converted file: each source line beside the lines
// written for it, with the diagnostics linked to their rules.
#ifndef PRG2ZARVO_BATCH_SITE_HTML_PAGE_H_
#define PRG2ZARVO_BATCH_SITE_HTML_PAGE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "batch/core/spill.h"
#include "batch/core/file_result.h"
#include "convert/line_writer.h"

namespace prg2zarvo {

// Renders the rows of a file's page (its lines, each source line beside the
// lines written for it and its diagnostics) while the file is converted, and
// keeps them in a SpillBuffer of `memory_limit` bytes until the page is
// written: memory is bounded by the longest line, whatever the file's size.
class PageRows : public LineObserver {
 public:
  // Program text is shown decoded from `code_page`, which must outlive this.
  explicit PageRows(std::size_t memory_limit = kDefaultSpillMemory,
                    const CodePage& code_page = DefaultCodePage());

  void SourceLine(std::string_view text) override;
  void OutputLine(std::size_t blank_count, std::string_view text,
                  const LineOrigin& origin) override;
  void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) override;

  long lines() const { return line_; }
  // Placeholder lines among the lines written.
  long placeholders() const { return placeholders_; }
  const SpillBuffer& rows() const { return rows_; }
  // The failure to keep the rows, if any.
  SystemError error() const { return rows_.error(); }

 private:
  struct Output {
    std::size_t blank_count;
    std::string text;
    LineKind kind;
    Rule rule;
  };

  bool Unchanged() const;

  SpillBuffer rows_;
  const CodePage& code_page_;
  std::string source_;
  // Only the first outputs_count_ are the current line's; the rest keep
  // their room for the lines to come.
  std::vector<Output> outputs_;
  std::size_t outputs_count_ = 0;
  long line_ = 0;
  long output_number_ = 0;
  long placeholders_ = 0;
  std::size_t chunk_rows_ = 0;
  std::string html_;
};

// Writes the page of `result`, whose lines `rows` rendered, to `out`: the
// facts, the list of diagnostics (read back from the result), the rows.
// Program text is decoded from the result's code page and escaped; links are relative
// (index.html and rules.html beside the page, #L12 within it). Returns the
// failure of a read of a spill file or of a write, if any.
SystemError WriteFilePage(const FileResult& result, const PageRows& rows, bool dry_run,
                          ByteSink& out);

// The page as a string, for a caller that knows it is small.
std::string RenderFilePage(const FileResult& result, const PageRows& rows, bool dry_run);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SITE_HTML_PAGE_H_
