#include "batch/merge_text.h"

#include <optional>

#include "batch/byte_order_mark.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kDos = "\r\n";
constexpr std::string_view kLineFeed = "\n";

// What a text is made of, apart from its lines.
struct Form {
  bool mark = false;
  // The line end most of its lines have; none when no line has one.
  std::optional<std::string_view> line_end;
  // Every line end is `line_end`.
  bool uniform = true;
  // The last line has a line end (a text with no lines has none).
  bool final_line_end = false;
};

Form FormOf(std::string_view text) {
  Form form;
  form.mark = StartsWithByteOrderMark(text);
  const LineEndCounts counts = CountLineEnds(text);
  if (counts.dos + counts.line_feed > 0) {
    form.line_end = counts.dos >= counts.line_feed ? kDos : kLineFeed;
    form.uniform = counts.dos == 0 || counts.line_feed == 0;
  }
  form.final_line_end = !text.empty() && text.back() == '\n';
  return form;
}

// What a merge gives for one property, from the base's, the edit's and the
// conversion's: the edit's when it changed it, else the conversion's.
template <typename T>
T Merged(const T& base, const T& edited, const T& converted) {
  return edited != base ? edited : converted;
}

// TEXT, without its mark, with `line_end` for each line end and a final line
// end or none, as `final_line_end` says.
std::string Normalised(std::string_view text, std::string_view line_end, bool final_line_end) {
  std::string out = WithLineEnds(WithoutByteOrderMark(text), line_end);
  const bool has_final = !out.empty() && out.back() == '\n';
  if (final_line_end && !has_final && !out.empty()) {
    out += line_end;
  } else if (!final_line_end && has_final) {
    out.resize(out.size() - line_end.size());
  }
  return out;
}

}  // namespace

LineEndCounts CountLineEnds(std::string_view text) {
  LineEndCounts counts;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    if (at > 0 && text[at - 1] == '\r') {
      ++counts.dos;
    } else {
      ++counts.line_feed;
    }
  }
  return counts;
}

std::string WithLineEnds(std::string_view text, std::string_view line_end) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    const std::size_t end = at > from && text[at - 1] == '\r' ? at - 1 : at;
    out.append(text, from, end - from);
    out += line_end;
    from = at + 1;
  }
  out.append(text, from, std::string_view::npos);
  return out;
}

MergeOutcome MergeEditedText(std::string_view base, std::string_view edited,
                             std::string_view converted, const MergeLabels& labels,
                             ConflictStyle style) {
  const Form base_form = FormOf(base);
  const Form edited_form = FormOf(edited);
  const Form converted_form = FormOf(converted);
  // The three are merged with the base's line ends and its final line end
  // (the conversion's, or else the edit's, when the base has no line end).
  const std::string_view line_end =
      base_form.line_end ? *base_form.line_end
                         : converted_form.line_end.value_or(edited_form.line_end.value_or(kDos));
  const bool final_line_end = base_form.final_line_end;
  MergeOutcome outcome = MergeThreeWays(
      Normalised(base, line_end, final_line_end), Normalised(edited, line_end, final_line_end),
      Normalised(converted, line_end, final_line_end), labels, style);
  if (!outcome.merged) return outcome;

  // Line ends the edit left mixed come back as most of its lines have them.
  const std::string_view merged_line_end =
      edited_form.line_end && (!edited_form.uniform || *edited_form.line_end != line_end)
          ? *edited_form.line_end
          : converted_form.line_end.value_or(line_end);
  if (merged_line_end != line_end) outcome.text = WithLineEnds(outcome.text, merged_line_end);
  // Conflict markers stand on lines of their own: the last line keeps its
  // end in a conflict.
  const bool merged_final =
      Merged(base_form.final_line_end, edited_form.final_line_end, converted_form.final_line_end);
  std::string& text = outcome.text;
  const bool has_final = !text.empty() && text.back() == '\n';
  if (merged_final && !has_final && !text.empty()) {
    text += merged_line_end;
  } else if (!merged_final && has_final && outcome.clean) {
    text.resize(text.size() - (text.size() > 1 && text[text.size() - 2] == '\r' ? 2 : 1));
  }
  if (Merged(base_form.mark, edited_form.mark, converted_form.mark)) {
    text.insert(0, kUtf8ByteOrderMark);
  }
  return outcome;
}

}  // namespace prg2zarvo
