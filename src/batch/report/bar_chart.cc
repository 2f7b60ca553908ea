/*
 * Appends a horizontal bar chart to `out` as an HTML figure with inline SVG, one row for each bar
 * in the order given. Bars are scaled to the largest value, and caption, labels, titles and links
 * are escaped on the way in.
 */
#include "batch/report/bar_chart.h"

#include <algorithm>

#include "batch/core/html_text.h"

namespace prg2zarvo {

void AppendBarChart(std::string_view caption, const std::vector<Bar>& bars, std::string& out) {
  constexpr long kLabelWidth = 290;
  constexpr long kBarSpace = 400;
  constexpr long kRow = 22;
  constexpr long kWidth = kLabelWidth + 10 + kBarSpace + 50;
  // Starting at 1 keeps the division below defined when there are no bars or all values are zero.
  long max = 1;
  for (const Bar& bar : bars) max = std::max(max, bar.value);
  const long height = static_cast<long>(bars.size()) * kRow + 8;

  out += "<figure>\n<figcaption>";
  AppendHtmlEscaped(caption, out);
  out += "</figcaption>\n<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"";
  AppendNumber(kWidth, out);
  out += "\" height=\"";
  AppendNumber(height, out);
  out += "\" viewBox=\"0 0 ";
  AppendNumber(kWidth, out);
  out += ' ';
  AppendNumber(height, out);
  out += "\" role=\"img\" aria-label=\"";
  AppendHtmlEscaped(caption, out);
  out += "\">\n";
  long y = 4;
  for (const Bar& bar : bars) {
    // Multiplies before dividing to keep precision: with a maximum of 50, a value of 20 gives 20 *
    // 400 / 50 = 160. The minimum of 2 keeps a zero visible.
    const long width = std::max(2L, bar.value * kBarSpace / max);
    if (!bar.href.empty()) {
      out += "<a href=\"";
      AppendHtmlEscaped(bar.href, out);
      out += "\">";
    } else {
      out += "<g>";
    }
    out += "<title>";
    AppendHtmlEscaped(bar.title, out);
    out += "</title><text x=\"";
    AppendNumber(kLabelWidth, out);
    out += "\" y=\"";
    AppendNumber(y + 13, out);
    out += "\" text-anchor=\"end\">";
    AppendHtmlEscaped(bar.label, out);
    out += "</text><rect class=\"bar\" x=\"";
    AppendNumber(kLabelWidth + 10, out);
    out += "\" y=\"";
    AppendNumber(y + 2, out);
    out += "\" width=\"";
    AppendNumber(width, out);
    out += "\" height=\"15\"/>";
    // Must test the same condition as the opening tag.
    out += bar.href.empty() ? "</g>" : "</a>";
    out += "<text x=\"";
    AppendNumber(kLabelWidth + 10 + width + 6, out);
    out += "\" y=\"";
    AppendNumber(y + 13, out);
    out += "\">";
    AppendNumber(bar.value, out);
    out += "</text>\n";
    y += kRow;
  }
  out += "</svg>\n</figure>\n";
}

}  // namespace prg2zarvo
