// The merge of an edited output with its new conversion, over what an
// editor changes in a file without a person meaning to: the byte-order mark
// it adds, the line ends it writes, the line end it adds to or takes off the
// last line. Each is set aside for the line merge and put back as a
// three-way merge of its own would: the edited file's when the edit changed
// it from the base, else the new conversion's.
#ifndef PRG2ZARVO_BATCH_MERGE_TEXT_H_
#define PRG2ZARVO_BATCH_MERGE_TEXT_H_

#include <string>
#include <string_view>

#include "batch/three_way_merge.h"

namespace prg2zarvo {

// How the lines of a text end.
struct LineEndCounts {
  std::size_t dos = 0;        // "\r\n"
  std::size_t line_feed = 0;  // "\n" with no carriage return ahead of it
};
LineEndCounts CountLineEnds(std::string_view text);

// TEXT with every line end, CR LF or line feed alone, made `line_end`; a
// carriage return alone is no line end and stays.
std::string WithLineEnds(std::string_view text, std::string_view line_end);

// Merges the changes from `base` to `edited` with those from `base` to
// `converted` (see MergeThreeWays), the texts' marks, line ends and final
// line ends set aside and put back.
MergeOutcome MergeEditedText(std::string_view base, std::string_view edited,
                             std::string_view converted, const MergeLabels& labels,
                             ConflictStyle style);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_MERGE_TEXT_H_
