#include "batch/config/suggestion.h"

#include <algorithm>

namespace prg2zarvo {

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the distance table at a time: row[j] is the distance from
  // the part of `a` read so far to the first j characters of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string DidYouMean(std::string_view typed, const std::vector<std::string_view>& names) {
  std::size_t best = typed.size() / 2;
  std::vector<std::string_view> closest;
  for (const std::string_view name : names) {
    const std::size_t distance = EditDistance(typed, name);
    if (distance > best) continue;
    if (distance < best) closest.clear();
    best = distance;
    closest.push_back(name);
  }
  if (closest.empty()) return "";
  std::string text = " (did you mean ";
  for (std::size_t i = 0; i < closest.size(); ++i) {
    if (i > 0) text += i + 1 == closest.size() ? " or " : ", ";
    text += "'" + std::string(closest[i]) + "'";
  }
  return text + "?)";
}

}  // namespace prg2zarvo
