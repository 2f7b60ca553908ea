/*
 * Rebuilds the new text from an old text and a unified diff, in memory. Both inputs are cut into
 * lines that keep their line feeds; then one pass walks the diff while `used` counts the old lines
 * already copied or removed. A hunk's header places it, the old lines ahead of it are copied, its
 * own lines are checked and applied, and the rest of the old text follows after the last hunk. The
 * lines are views into the inputs, so `old_text` must not view `*new_text`, which is cleared
 * before they are read.
 */
#include "support/apply_diff.h"

#include <vector>

namespace prg2zarvo::test_support {

namespace {

// No view is empty, so ApplyDiff can look at a line's first byte: "a\nb" gives "a\n" and "b", and
// "" gives no lines.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

// Reads "START[,COUNT]" at `text`; a missing count is 1.
bool ReadRange(std::string_view& text, long* start, long* count) {
  auto number = [&text](long* value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    *value = 0;
    while (!text.empty() && text[0] >= '0' && text[0] <= '9') {
      *value = *value * 10 + (text[0] - '0');
      text.remove_prefix(1);
    }
    return true;
  };
  if (!number(start)) return false;
  *count = 1;
  if (!text.empty() && text[0] == ',') {
    text.remove_prefix(1);
    return number(count);
  }
  return true;
}

bool ReadHunkHeader(std::string_view line, long* old_start, long* old_count, long* new_start,
                    long* new_count) {
  if (line.substr(0, 4) != "@@ -") return false;
  line.remove_prefix(4);
  // ReadRange moves `line` past what it read: for "@@ -3,2 +3,4 @@" the rest is " +3,4 @@" here.
  if (!ReadRange(line, old_start, old_count) || line.substr(0, 2) != " +") return false;
  line.remove_prefix(2);
  return ReadRange(line, new_start, new_count) && line.substr(0, 3) == " @@";
}

}  // namespace

bool ApplyDiff(std::string_view diff, std::string_view old_text, std::string* new_text,
               std::string* error) {
  const std::vector<std::string_view> old_lines = Lines(old_text);
  const std::vector<std::string_view> lines = Lines(diff);
  std::string& result = *new_text;
  result.clear();
  std::size_t used = 0;  // old lines consumed
  std::size_t i = 0;
  while (i < lines.size() && lines[i].substr(0, 3) != "@@ ") ++i;
  while (i < lines.size()) {
    long old_start = 0, old_count = 0, new_start = 0, new_count = 0;
    const std::string_view header = lines[i++];
    if (!ReadHunkHeader(header, &old_start, &old_count, &new_start, &new_count)) {
      *error = "bad hunk header " + std::string(header);
      return false;
    }
    // An empty range names the line ahead of it.
    const long first = old_count == 0 ? old_start : old_start - 1;
    if (first < static_cast<long>(used) || first > static_cast<long>(old_lines.size())) {
      *error = "hunk out of place: " + std::string(header);
      return false;
    }
    for (; static_cast<long>(used) < first; ++used) result += old_lines[used];
    long olds = 0;
    long news = 0;
    char last_mark = 0;
    for (; i < lines.size() && lines[i].substr(0, 3) != "@@ "; ++i) {
      const std::string_view line = lines[i];
      const char mark = line[0];
      if (mark == '\\') {
        const bool old_side = last_mark == '-' || last_mark == ' ';
        // An old line without a line feed can only be the last one. Clearing `last_mark` below
        // makes a second mark in a row fail here.
        if (last_mark == 0 || (old_side && used != old_lines.size())) {
          *error = "misplaced \"No newline\" mark";
          return false;
        }
        // The line before lost its line feed on the side it belongs to.
        if (last_mark != '-') result.pop_back();
        last_mark = 0;
        continue;
      }
      std::string_view text = line.substr(1);
      // The diff ends this line with a line feed even where the file has none, so the comparison
      // leaves it out when the mark follows.
      const bool no_newline = i + 1 < lines.size() && lines[i + 1][0] == '\\';
      if (mark == ' ' || mark == '-') {
        const std::string_view expected =
            no_newline && !text.empty() ? text.substr(0, text.size() - 1) : text;
        if (used == old_lines.size() || old_lines[used] != expected) {
          *error = "old line " + std::to_string(used + 1) + " differs";
          return false;
        }
        ++used;
        ++olds;
      }
      if (mark == ' ' || mark == '+') {
        result += text;
        ++news;
      } else if (mark != '-') {
        *error = "unknown line in hunk";
        return false;
      }
      last_mark = mark;
    }
    if (olds != old_count || news != new_count) {
      *error = "counts do not match " + std::string(header);
      return false;
    }
  }
  for (; used < old_lines.size(); ++used) result += old_lines[used];
  return true;
}

}  // namespace prg2zarvo::test_support
