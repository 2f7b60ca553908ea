/*
 * Checks how a run decides what to do with an output file that may have been edited since it was
 * written: replace it, keep it, merge, adopt or refuse. DecideOutput works on the facts known so
 * far and, when one is lacking, names it instead of settling; Decide supplies that fact from the
 * World of the case and asks again. One test walks through named situations and expects an exact
 * action and the start of the reason. The other tries combinations of facts and settings and
 * checks rules that hold whatever the action is, above all that an edit is not simply overwritten.
 */
#include "batch/state/output_decision.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace prg2zarvo {
namespace {

constexpr std::uint64_t kWritten = 1;    // what prg2zarvo wrote last
constexpr std::uint64_t kEdited = 2;     // what a person made of it
constexpr std::uint64_t kConverted = 3;  // the new conversion
// No hash: used for an output that is absent or not a regular file, for one without a record, and
// for a base that does not exist.
constexpr std::optional<std::uint64_t> kNone;

// What a job would learn when asked, as the world of a case holds it.
struct World {
  // Empty when there is no base to be found, which is an answer too.
  std::optional<std::uint64_t> base;
  bool conflicts = false;
  bool renamed = false;
};

// Asks as a job does, learning each fact the decision needs; fails the
// test when a fact is asked for twice.
OutputDecision Decide(OutputFacts facts, const World& world, const DecisionSettings& settings) {
  // Three facts can be asked for, so the fourth call at the latest should settle the matter. If it
  // does not, the loop answers once more, which fails the test as a repeated question, and then
  // returns the unsettled decision for the caller to reject.
  for (int asked = 0;; ++asked) {
    const OutputDecision decision = DecideOutput(facts, settings);
    if (decision.need == FactNeeded::kNone || asked > 3) return decision;
    switch (decision.need) {
      case FactNeeded::kBase:
        EXPECT_FALSE(facts.base_read) << "the base is asked for twice";
        // Set even when the base turns out empty: "looked and found none" has to differ from "not
        // looked yet", or the same question would come back.
        facts.base_read = true;
        facts.base = world.base;
        break;
      case FactNeeded::kConflicts:
        EXPECT_FALSE(facts.conflicts_read) << "the conflicts are asked for twice";
        facts.conflicts_read = true;
        facts.conflicts = world.conflicts;
        break;
      case FactNeeded::kRename:
        EXPECT_FALSE(facts.rename_tried) << "a rename is tried twice";
        facts.rename_tried = true;
        facts.renamed = world.renamed;
        break;
      // Cannot be reached, as this value has returned above; it is listed so that the switch names
      // each value without a default.
      case FactNeeded::kNone:
        break;
    }
  }
}

// The facts known before anything is asked. The new conversion always has the hash kConverted; the
// link and conflict flags are left for the caller to set. An output that exists but has no hash is
// one that is not a regular file.
OutputFacts Output(std::optional<std::uint64_t> hash, std::optional<std::uint64_t> recorded,
                   bool exists = true) {
  OutputFacts facts;
  facts.exists = exists;
  facts.hash = hash;
  facts.recorded = recorded;
  facts.converted = kConverted;
  return facts;
}

// Gives words for failure messages, where an enum would print as a number. There is no default
// case, so a compiler that warns about unhandled values can point out a new action.
const char* Name(OutputAction action) {
  switch (action) {
    case OutputAction::kNone: return "none";
    case OutputAction::kUnchanged: return "unchanged";
    case OutputAction::kReplace: return "replace";
    case OutputAction::kReplaceEdit: return "replace, keep the edit";
    case OutputAction::kKeepEdited: return "keep edited";
    case OutputAction::kAdopt: return "adopt";
    case OutputAction::kConflicts: return "conflicts";
    case OutputAction::kMerge: return "merge";
    case OutputAction::kRenamed: return "renamed";
    case OutputAction::kRefuse: return "refuse";
  }
  return "?";
}

// One case for each way a conversion run decides, and what --status says
// of the same output.
TEST(OutputDecision, EachWayAnOutputIsDecided) {
  // Has the same hashes as a plain edited file, so the flag alone accounts for the different
  // outcome.
  OutputFacts link = Output(kEdited, kWritten);
  link.link = true;
  OutputFacts conflicted = Output(kEdited, kWritten);
  conflicted.may_hold_conflicts = true;
  // The values in braces are, in order, status, force and no_merge.
  const DecisionSettings plain, force{false, true, false}, no_merge{false, false, true},
      status{true, false, false};
  // The hashes tell the story of a case. Text 2, record 1 and base 1 is an edit of what was
  // written, so it is merged. With base 2 the text is its own base: the file was put in place but
  // its record was not, and it may be replaced. With base 3 the edit already started from this
  // conversion, so it is kept.
  const struct {
    const char* name;
    OutputFacts facts;
    World world;
    DecisionSettings settings;
    OutputAction action;
    std::string reason;  // the start of it, for a refusal
  } kCases[] = {
      {"holds the conversion", Output(kConverted, kWritten), {}, plain, OutputAction::kUnchanged, ""},
      {"new", Output(kNone, kNone, false), {}, plain, OutputAction::kReplace, ""},
      {"new, renamed from an orphan", Output(kNone, kNone, false), {kNone, false, true}, plain,
       OutputAction::kRenamed, ""},
      {"gone, but recorded", Output(kNone, kWritten, false), {}, plain, OutputAction::kReplace, ""},
      {"as written", Output(kWritten, kWritten), {}, plain, OutputAction::kReplace, ""},
      {"not a regular file", Output(kNone, kWritten), {}, plain, OutputAction::kReplace, ""},
      {"a link", link, {}, plain, OutputAction::kRefuse, "not overwritten: prg2zarvo did not"},
      {"a link, --force", link, {}, force, OutputAction::kReplace, ""},
      {"put in place before its record", Output(kEdited, kWritten), {kEdited}, plain,
       OutputAction::kReplace, ""},
      {"edited, --force", Output(kEdited, kWritten), {kWritten}, force, OutputAction::kReplaceEdit,
       ""},
      {"no record, no base", Output(kEdited, kNone), {}, plain, OutputAction::kAdopt, ""},
      {"unresolved conflicts", conflicted, {kWritten, true}, plain, OutputAction::kConflicts, ""},
      {"conflicts resolved", conflicted, {kWritten, false}, plain, OutputAction::kMerge, ""},
      {"edited from this conversion", Output(kEdited, kWritten), {kConverted}, plain,
       OutputAction::kKeepEdited, ""},
      {"edited, recorded as this conversion, no base", Output(kEdited, kConverted), {}, plain,
       OutputAction::kKeepEdited, ""},
      {"edited, --no-merge", Output(kEdited, kWritten), {kWritten}, no_merge, OutputAction::kRefuse,
       "not overwritten: it was changed since prg2zarvo wrote it (--force"},
      {"edited, no base", Output(kEdited, kWritten), {}, plain, OutputAction::kRefuse,
       "not overwritten: it was changed since prg2zarvo wrote it, and no base"},
      {"edited", Output(kEdited, kWritten), {kWritten}, plain, OutputAction::kMerge, ""},
      {"--status: none", Output(kNone, kNone, false), {}, status, OutputAction::kRefuse,
       "no output: not converted yet"},
      {"--status: not a regular file", Output(kNone, kWritten), {}, status, OutputAction::kRefuse,
       "prg2zarvo did not write it"},
      {"--status: as written", Output(kWritten, kWritten), {}, status, OutputAction::kUnchanged, ""},
      {"--status: put in place before its record", Output(kEdited, kWritten), {kEdited}, status,
       OutputAction::kUnchanged, ""},
      {"--status: no record, no base", Output(kEdited, kNone), {}, status, OutputAction::kRefuse,
       "no record of it: the next run adopts it"},
      {"--status: edited", Output(kEdited, kWritten), {kWritten}, status, OutputAction::kKeepEdited,
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const OutputDecision decision = Decide(c.facts, c.world, c.settings);
    EXPECT_EQ(decision.need, FactNeeded::kNone);
    EXPECT_STREQ(Name(decision.action), Name(c.action));
    // An empty expected reason matches anything here; the next check covers that case, since a
    // reason must be given exactly when the output is refused.
    EXPECT_EQ(std::string(decision.reason).substr(0, c.reason.size()), c.reason);
    EXPECT_EQ(decision.reason.empty(), c.action != OutputAction::kRefuse);
  }
}

// Every combination of the facts and the settings: a decision is always
// reached, and none of them loses what a person wrote.
TEST(OutputDecision, NoCombinationLosesAnEdit) {
  const std::optional<std::uint64_t> kHashes[] = {kNone, kWritten, kEdited, kConverted};
  // Seven flags in one number: 1 exists, 2 link, 4 may hold conflicts, 8 conflicts found, 16
  // renamed, 32 status, 64 force. A failure "for bits 37" thus means an existing output that may
  // hold conflicts, under --status.
  for (int bits = 0; bits < 1 << 7; ++bits) {
    const bool exists = bits & 1, link = bits & 2, may_hold_conflicts = bits & 4;
    const World world_flags{kNone, (bits & 8) != 0, (bits & 16) != 0};
    const DecisionSettings settings{(bits & 32) != 0, (bits & 64) != 0, false};
    for (const auto& hash : kHashes) {
      // A missing output has no text to hash. This leaves 320 pairs of flags and hash, and 10240
      // combinations with the records, bases and no_merge.
      if (hash && !exists) continue;
      for (const auto& recorded : kHashes) {
        for (const auto& base : kHashes) {
          for (const bool no_merge : {false, true}) {
            OutputFacts facts = Output(hash, recorded, exists);
            facts.link = link;
            facts.may_hold_conflicts = may_hold_conflicts;
            World world = world_flags;
            world.base = base;
            DecisionSettings run = settings;
            run.no_merge = no_merge;
            const OutputDecision decision = Decide(facts, world, run);
            const std::string where = std::string(Name(decision.action)) + " for bits " +
                                      std::to_string(bits);
            // The two assertions stop at the first combination that is not settled, as the checks
            // after them need a real action.
            ASSERT_EQ(decision.need, FactNeeded::kNone) << where;
            ASSERT_NE(decision.action, OutputAction::kNone) << where;
            // An edited output (changed since it was recorded and not the
            // text of its base) is replaced only with --force, and then kept.
            const bool edited = hash && hash != recorded && hash != base && hash != kConverted;
            // A link under --force is left out because plain replacement is the expected outcome
            // there. For other edits --force still passes, as it gives the action that keeps the
            // edit and not this one.
            if (edited && !run.status && !(link && run.force)) {
              EXPECT_NE(decision.action, OutputAction::kReplace) << where;
            }
            // Status is tested first, so a combination with both flags is held to the rules for
            // status: it reports and neither replaces nor merges.
            if (run.status) {
              EXPECT_TRUE(decision.action == OutputAction::kUnchanged ||
                          decision.action == OutputAction::kKeepEdited ||
                          decision.action == OutputAction::kRefuse)
                  << where;
            } else if (run.force) {
              EXPECT_NE(decision.action, OutputAction::kRefuse) << where;
              EXPECT_NE(decision.action, OutputAction::kMerge) << where;
            }
            // A merge needs the base as the common ancestor of the edit and the new conversion.
            if (decision.action == OutputAction::kMerge) {
              EXPECT_TRUE(base.has_value()) << where;
              EXPECT_FALSE(run.no_merge) << where;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
