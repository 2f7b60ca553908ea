// Telling a renamed source by its conversion: as git takes a new file for
// a renamed one when enough of its lines are the old file's, a new output
// whose conversion shares enough lines with the base of an orphaned output
// (one whose source is gone) is that output's under a new name, and the
// hand edits of the orphan are carried into it.
#ifndef PRG2ZARVO_BATCH_STATE_RENAME_DETECTION_H_
#define PRG2ZARVO_BATCH_STATE_RENAME_DETECTION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/config/discovery.h"
#include "batch/state/output_state.h"

namespace prg2zarvo {

// The least similarity (see LineSimilarity) of a renamed file's text to
// the text it was, as git's rename detection takes it by default.
inline constexpr double kRenameSimilarity = 0.5;

// How much of two texts is the same lines: twice the lines they share (each
// line as often as both hold it, line ends included) over the lines of
// both, from 0 to 1; 0 for two empty texts. Linear in their length, on
// average.
double LineSimilarity(std::string_view a, std::string_view b);

// An orphaned output that a new conversion is taken to continue, with what
// its edits are merged from.
struct RenamedFrom {
  const SourceFile* orphan = nullptr;
  std::string base;    // the text prg2zarvo generated for it
  std::string edited;  // the output as it stands, edited by hand
};

// Among `orphans` (see FindOrphans), those edited by hand since `states`
// recorded them and with a base kept, the one whose base is most like
// `converted`, at least kRenameSimilarity (the first of equals); nullopt
// when there is none. An orphan whose output or base cannot be read is
// passed over: its output stays as it is.
std::optional<RenamedFrom> FindRenamedFrom(std::string_view converted,
                                           const std::vector<SourceFile>& orphans,
                                           const OutputStates& states);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_STATE_RENAME_DETECTION_H_
