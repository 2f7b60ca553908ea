// The work left in an output as it stands in the editor: its open work
// items, the conflict regions a merge left, and which line of a fresh
// conversion each of its lines is.
//
// The items come from a WorkItemSource. LedgerItems gives those of the
// batch front end's ledger: the items a conversion of the source leaves,
// found in the output as it stands by the same rule as --status, so that
// the editor and the command line agree. OutputScanItems finds them in the
// output's own text and serves an output whose source is not known.
#ifndef PRG2ZARVO_LSP_WORK_ITEMS_H_
#define PRG2ZARVO_LSP_WORK_ITEMS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/program_conversion.h"
#include "rules/rule.h"

namespace prg2zarvo {

struct EditorItem {
  long line = 0;            // in the output, from 0
  Rule rule = Rule::kNone;  // kNone when no conversion tells which
  Severity severity = Severity::kWarning;
  std::string message;
  long source_line = -1;  // from 0; -1 when unknown
  // The ledger's name of the item, kept across edits and conversions; 0
  // for an item the ledger does not know.
  std::uint64_t fingerprint = 0;
};

// A region a merge left between "<<<<<<< " and ">>>>>>> " lines.
struct EditorConflict {
  long start = 0;      // the "<<<<<<< " line
  long separator = 0;  // the "=======" line
  long end = 0;        // the ">>>>>>> " line
  // The "||||||| " line of a region that shows the base too; -1 otherwise.
  long base = -1;
};

// An output's lines and, when its source could be converted, that
// conversion with the output line of it that each line is (-1 for a line
// the conversion did not write as it stands).
class OutputView {
 public:
  OutputView(std::vector<std::string_view> lines, const ProgramConversion* conversion);

  const std::vector<std::string_view>& lines() const { return lines_; }
  const ProgramConversion* conversion() const { return conversion_; }
  long ConvertedLineOf(long line) const { return aligned_[static_cast<std::size_t>(line)]; }
  // The source line (from 0) that produced output line `line`: its own, or
  // for a line written by hand that of the nearest line above it that the
  // conversion wrote; -1 when there is none.
  long SourceLineOf(long line) const;

 private:
  std::vector<std::string_view> lines_;
  const ProgramConversion* conversion_;
  std::vector<long> aligned_;
};

class WorkItemSource {
 public:
  virtual ~WorkItemSource() = default;
  // The open items of `output`, in the order of its lines.
  virtual std::vector<EditorItem> ItemsOf(const OutputView& output) const = 0;
};

// Items from the output's own warning lines and placeholders, with their
// rule and source line from the conversion where it wrote them, and from
// the lines of the conversion a warning is about while they stand as it
// wrote them.
class OutputScanItems : public WorkItemSource {
 public:
  std::vector<EditorItem> ItemsOf(const OutputView& output) const override;
};

// The conversion's work items placed in the output as --status places them
// in the output file; an item done by hand is not given. Without a
// conversion, the items OutputScanItems finds.
class LedgerItems : public WorkItemSource {
 public:
  std::vector<EditorItem> ItemsOf(const OutputView& output) const override;
};

std::vector<EditorConflict> FindConflicts(const std::vector<std::string_view>& lines);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_WORK_ITEMS_H_
