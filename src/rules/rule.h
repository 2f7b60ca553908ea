// The rules a conversion reports, and the one table that says, per rule, its
// stable id, its severity and the texts that --list-rules, the SARIF report,
// the review site's rules page and docs/rules.md show.
#ifndef PRG2ZARVO_RULES_RULE_H_
#define PRG2ZARVO_RULES_RULE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace prg2zarvo {

// What a person has to do about a line. kNone: nothing to report. Every
// other value has its entry in the rule table, in the order of the values;
// kCount is no rule, it counts them.
enum class Rule : std::uint8_t {
  kNone,
  kPictureFunction,       // "@" template: functions to translate by hand
  kPictureLogical,        // "L" template: an option expression is possible
  kPictureYesNo,          // "Y" template: a yes/no option expression is possible
  kPictureUnsplit,        // PICTURE clause that cannot be split: left unchanged
  kUnloadName,            // CLOSE PROCEDURE with no procedure file remembered
  kSelectAlias,           // SELECT of a work area by number or letter
  kCloseTableAlias,       // bare USE with no table remembered
  kLinkOperands,          // SET RELATION TO without operands
  kColourKept,            // colour specification kept as text
  kPackRemoved,           // PACK replaced by a warning comment
  kZapRemoved,            // ZAP replaced by a warning comment
  kSetDeletedRemoved,     // SET DELETED line removed
  kSetSafetyRemoved,      // SET SAFETY line blanked
  kSetScoreboardRemoved,  // SET SCOREBOARD line blanked
  kLfLineEnds,            // file read with line-feed line ends (batch only)
  kByteOrderMark,         // file read behind a UTF-8 byte-order mark (batch only)
  kAbbreviatedKeyword,    // shortened command keyword (batch only)
  kLineDropped,           // a line reading "-1" is dropped as the suppress marker
  kKeywordPrefix,         // a statement key taken from the start of a longer word (batch only)
  kTabIndent,             // a statement behind a tab of the indent, not translated (batch only)
  kNulDropped,            // NUL bytes dropped from a line as it was read (batch only)
  kMerged,                // hand edits of an output merged with its new conversion (batch only)
  kMergeConflict,         // a hand edit and the new conversion change the same lines (batch only)
  kCount,
};

// The values of Rule, kNone included: the size of an array indexed by a rule.
inline constexpr std::size_t kRuleCount = static_cast<std::size_t>(Rule::kCount);
static_assert(kRuleCount <= 256, "a rule is kept in one byte");
// The rules of the table: every value but kNone.
inline constexpr std::size_t kReportedRuleCount = kRuleCount - 1;

// In rising order: a note tells, a warning asks for work by hand, an error
// says an output is not usable as it stands.
enum class Severity : std::uint8_t { kNote, kWarning, kError };

// "note", "warning" or "error", as printed in diagnostics and SARIF levels.
std::string_view SeverityName(Severity severity);

struct RuleInfo {
  Rule rule;
  std::string_view id;  // stable, as printed in diagnostics ("picture-function")
  Severity severity;    // the severity of its diagnostics
  // One sentence: what happened to the line. Also the message of a diagnostic
  // that has no warning text of its own (notes, placeholders).
  std::string_view short_description;
  // What the construct becomes and what is left to do by hand.
  std::string_view full_description;
  // For a note said alike of every file of a kind, rather than of a line:
  // what one line for the whole run says of the files after their count
  // ("read with line-feed line ends"). Empty for the rules of lines.
  std::string_view files_phrase = {};
};

using RuleTable = std::array<RuleInfo, kReportedRuleCount>;

// Every rule but kNone, in the order of their values: the order of
// --list-rules, of SARIF's rule list and of per-rule counts.
const RuleTable& ReportedRules();

// The entry of `rule`, which must not be kNone or kCount.
const RuleInfo& InfoOf(Rule rule);

// The stable id of `rule`; empty for Rule::kNone.
std::string_view RuleId(Rule rule);

// Position of `rule` in ReportedRules(); -1 for Rule::kNone.
inline int RuleIndex(Rule rule) { return static_cast<int>(rule) - 1; }

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_RULES_RULE_H_
