// What becomes of an output that is already there when its source is
// converted again (or, with --status, what would): replaced, kept as a
// person edited it, merged with the edits, adopted, or refused with a
// reason. The decision is made from facts alone, so that the conversion run
// and --status cannot come to different ones and every combination can be
// tested without a file system. Facts that cost a read (the base, the
// conflicts the output holds, an orphan it may be renamed from) are learnt
// only when the decision asks for them, in the order it asks.
#ifndef PRG2ZARVO_BATCH_STATE_OUTPUT_DECISION_H_
#define PRG2ZARVO_BATCH_STATE_OUTPUT_DECISION_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace prg2zarvo {

// An output as its job found it, what the state recorded of it and, once
// asked for, what the state folder holds.
struct OutputFacts {
  bool exists = false;
  bool link = false;  // a symbolic link stands in its place
  // The content hash of the output when it is a regular file.
  std::optional<std::uint64_t> hash;
  // The hash the output directory's manifest recorded for it.
  std::optional<std::uint64_t> recorded;
  // The manifest recorded that a merge marked conflicts in it, and the
  // output still looks as if it held conflict marks.
  bool may_hold_conflicts = false;
  // The content hash of the new conversion (not known with --status).
  std::optional<std::uint64_t> converted;

  // Learnt when asked for (OutputDecision::need):
  // kBase: whether a base is kept in the state folder, and its hash.
  bool base_read = false;
  std::optional<std::uint64_t> base;
  // kConflicts: whether the output holds conflict marks.
  bool conflicts_read = false;
  bool conflicts = false;
  // kRename: whether the output carried the edits of an orphaned output
  // it was renamed from (which then decided the file).
  bool rename_tried = false;
  bool renamed = false;
};

// The run's settings that bear on the decision.
struct DecisionSettings {
  bool status = false;  // --status: reported, nothing converted or written
  bool force = false;
  bool no_merge = false;
};

enum class OutputAction {
  kNone,         // asked for a fact first (see `need`)
  kUnchanged,    // the output already is the conversion (or, --status, as written)
  kReplace,      // replaced by the conversion; nothing of a person's is lost
  kReplaceEdit,  // --force: replaced, the edited output kept as a copy
  kKeepEdited,   // edited by hand from the conversion: kept as it is
  kAdopt,        // no record of it: kept as edited, the conversion its base
  kConflicts,    // it holds the unresolved conflicts of a merge: left as it is
  kMerge,        // the edits merged with the changes of the new conversion
  kRenamed,      // the edits of the output it was renamed from were carried
  kRefuse,       // left as it is, for `reason`
};

enum class FactNeeded { kNone, kBase, kConflicts, kRename };

struct OutputDecision {
  OutputAction action = OutputAction::kNone;
  FactNeeded need = FactNeeded::kNone;
  // Why a refused output is left, as the run prints it after its name.
  std::string_view reason;
};

// The output is new to the state or changed since it was recorded.
inline bool MayBeEdited(const OutputFacts& facts) {
  return facts.hash && (!facts.recorded || *facts.recorded != *facts.hash);
}

// Decides, or names the one fact it needs to: the caller learns it, sets it
// in `facts` and asks again.
OutputDecision DecideOutput(const OutputFacts& facts, const DecisionSettings& settings);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_STATE_OUTPUT_DECISION_H_
