// --baseline REPORT: the work items of a JSON report from an earlier run,
// and the gate that fails only on what is new since: an open item the
// report does not hold, or one it holds as done that a conversion wrote
// again.
#ifndef PRG2ZARVO_BATCH_REPORT_BASELINE_H_
#define PRG2ZARVO_BATCH_REPORT_BASELINE_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/config/rule_selection.h"
#include "batch/core/file_result.h"

namespace prg2zarvo {

// The items of a report, by the source's path as the report writes it
// (a JSON string, quotes included) and the item's id: whether it was open.
using BaselineItems = std::map<std::pair<std::string, std::string>, bool>;

// Reads the items of prg2zarvo's own JSON report `text`; false when it
// holds no "files" list of such a report. Only the items matter: other
// members are skipped.
bool ParseBaseline(std::string_view text, BaselineItems* items);

// Reads the report at `path`; the error line to print when it cannot.
std::string ReadBaseline(const std::string& path, BaselineItems* items);

// Sees each file's result and keeps its open items the baseline does not
// hold open: those it does not hold at all (new), and those it holds done
// (reopened).
class BaselineGate {
 public:
  explicit BaselineGate(BaselineItems items) : items_(std::move(items)) {}

  void Add(const FileResult& result);

  struct Found {
    std::string where;  // OUTPUT:LINE
    Rule rule = Rule::kNone;
    Severity severity = Severity::kWarning;
    bool reopened = false;
  };
  // In the order of the files and lines.
  const std::vector<Found>& found() const { return found_; }

  // The error lines of the gate for the found items of `least` severity or
  // worse (any, when unset): one for each item, then the count; empty when
  // there is none.
  std::string Failures(std::optional<MinimumSeverity> least, const std::string& baseline) const;

 private:
  BaselineItems items_;
  std::vector<Found> found_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_BASELINE_H_
