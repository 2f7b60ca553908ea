#include "batch/state/output_decision.h"

namespace prg2zarvo {

namespace {

OutputDecision Act(OutputAction action) { return {action, FactNeeded::kNone, {}}; }
OutputDecision Need(FactNeeded fact) { return {OutputAction::kNone, fact, {}}; }
OutputDecision Refuse(std::string_view reason) {
  return {OutputAction::kRefuse, FactNeeded::kNone, reason};
}

// --status: what the output is, from the output and the state alone.
OutputDecision DecideStatus(const OutputFacts& facts) {
  if (!facts.exists) return Refuse("no output: not converted yet");
  if (!facts.hash) return Refuse("prg2zarvo did not write it");
  if (!MayBeEdited(facts)) return Act(OutputAction::kUnchanged);
  if (!facts.base_read) return Need(FactNeeded::kBase);
  if (facts.base && *facts.base == *facts.hash) return Act(OutputAction::kUnchanged);
  if (!facts.base && !facts.recorded) {
    return Refuse(
        "no record of it: the next run adopts it, as unchanged if it holds the conversion of "
        "its source, else kept as edited");
  }
  return Act(OutputAction::kKeepEdited);
}

}  // namespace

OutputDecision DecideOutput(const OutputFacts& facts, const DecisionSettings& settings) {
  if (settings.status) return DecideStatus(facts);
  const std::uint64_t converted = facts.converted.value_or(0);
  if (facts.hash && *facts.hash == converted) return Act(OutputAction::kUnchanged);
  // A missing output with no record may be an orphan's, renamed.
  if (!facts.exists && !facts.recorded) {
    if (!facts.rename_tried) return Need(FactNeeded::kRename);
    if (facts.renamed) return Act(OutputAction::kRenamed);
  }
  if (!facts.exists || !MayBeEdited(facts)) return Act(OutputAction::kReplace);
  if (facts.link) {
    if (settings.force) return Act(OutputAction::kReplace);
    return Refuse("not overwritten: prg2zarvo did not write it (--force overwrites it)");
  }
  // The output differs from its record; its base decides what it is.
  if (!facts.base_read) return Need(FactNeeded::kBase);
  // Put in place with its base before the manifest was saved: not edited.
  if (facts.base && *facts.base == *facts.hash) return Act(OutputAction::kReplace);
  if (settings.force) return Act(OutputAction::kReplaceEdit);
  const std::optional<std::uint64_t> base = facts.base ? facts.base : facts.recorded;
  if (!base) return Act(OutputAction::kAdopt);
  // Conflicts a merge marked in it and not yet resolved stand whatever
  // else changed: nothing is merged into them.
  if (facts.may_hold_conflicts) {
    if (!facts.conflicts_read) return Need(FactNeeded::kConflicts);
    if (facts.conflicts) return Act(OutputAction::kConflicts);
  }
  if (*base == converted) return Act(OutputAction::kKeepEdited);
  if (settings.no_merge) {
    return Refuse("not overwritten: it was changed since prg2zarvo wrote it (--force overwrites it)");
  }
  if (!facts.base) {
    return Refuse(
        "not overwritten: it was changed since prg2zarvo wrote it, and no base is kept to "
        "merge the new conversion with (--force overwrites it)");
  }
  return Act(OutputAction::kMerge);
}

}  // namespace prg2zarvo
