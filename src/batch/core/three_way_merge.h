// A line-based three-way merge of texts, as git merges files: the one place
// the merge library is called.
#ifndef PRG2ZARVO_BATCH_CORE_THREE_WAY_MERGE_H_
#define PRG2ZARVO_BATCH_CORE_THREE_WAY_MERGE_H_

#include <string>
#include <string_view>

namespace prg2zarvo {

struct MergeLabels {
  std::string ours;    // shown behind "<<<<<<< "
  std::string theirs;  // shown behind ">>>>>>> "
  std::string base;    // shown behind "||||||| " in the diff3 style
};

// How a conflict is written: our lines and theirs (kMerge), or, as git's
// diff3 style does, the base's lines between them too, behind "||||||| ".
enum class ConflictStyle { kMerge, kDiff3 };

struct MergeOutcome {
  // False when the texts could not be merged at all (a NUL byte makes them
  // binary to the merge, or it failed): `text` is empty then.
  bool merged = false;
  // True when no change of one side overlaps one of the other.
  bool clean = false;
  // The merged text: line ends as the inputs have them; each conflict
  // between "<<<<<<< " + labels.ours and ">>>>>>> " + labels.theirs, our
  // lines and theirs parted by "=======" (in the diff3 style the base's
  // lines between "||||||| " + labels.base and "======="). A last line without a line end
  // that stands in a conflict gets one, so that the markers stand on lines
  // of their own.
  std::string text;
  std::string error;  // when not merged: why
};

// Merges the changes from `base` to `ours` with those from `base` to
// `theirs`, line by line.
MergeOutcome MergeThreeWays(std::string_view base, std::string_view ours, std::string_view theirs,
                            const MergeLabels& labels, ConflictStyle style = ConflictStyle::kMerge);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_THREE_WAY_MERGE_H_
