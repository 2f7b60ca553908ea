// The merge of an edited output with its new conversion, over what an
// editor changes in a file without a person meaning to: the byte-order mark
// it adds, the line ends it writes, the line end it adds to or takes off the
// last line. Each is set aside for the line merge and put back as a
// three-way merge of its own would: the edited file's when the edit changed
// it from the base, else the new conversion's.
#ifndef PRG2ZARVO_BATCH_STATE_MERGE_TEXT_H_
#define PRG2ZARVO_BATCH_STATE_MERGE_TEXT_H_

#include <string>
#include <string_view>

#include "batch/core/three_way_merge.h"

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
//
// Texts in different encodings (one in UTF-8, another holding bytes that
// are no UTF-8: an output re-saved in UTF-8 by an editor, or a source that
// was) are merged as UTF-8, those others decoded from `code_page`, the code
// page set for the source ("" when none was set); the merged text is in the
// edited file's encoding, or the new conversion's when the edit shows none.
// Without a code page to decode from, or when a text does not decode, or the
// merged text does not encode to the code page and back to itself, nothing
// is merged and `error` says why.
MergeOutcome MergeEditedText(std::string_view base, std::string_view edited,
                             std::string_view converted, const MergeLabels& labels,
                             ConflictStyle style, std::string_view code_page = "");

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_STATE_MERGE_TEXT_H_
