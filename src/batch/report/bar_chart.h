// Horizontal bar charts for the review site, as inline SVG.
#ifndef PRG2ZARVO_BATCH_REPORT_BAR_CHART_H_
#define PRG2ZARVO_BATCH_REPORT_BAR_CHART_H_

#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo {

struct Bar {
  std::string label;  // UTF-8
  std::string title;  // UTF-8, the tooltip
  std::string href;   // may be empty
  long value;
};

// Appends a figure with `caption` (UTF-8) holding the chart of `bars`:
// labels at the left, bars scaled to the largest value, each value behind
// its bar, each bar a link when it has an href.
void AppendBarChart(std::string_view caption, const std::vector<Bar>& bars, std::string& out);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_REPORT_BAR_CHART_H_
