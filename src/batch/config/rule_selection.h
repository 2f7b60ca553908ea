// Which diagnostics a run reports: a set of rules, chosen by their ids, and
// the least severity shown.
#ifndef PRG2ZARVO_BATCH_CONFIG_RULE_SELECTION_H_
#define PRG2ZARVO_BATCH_CONFIG_RULE_SELECTION_H_

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/rule.h"

namespace prg2zarvo {

// Rules by their value (Rule::kNone is never in a set).
using RuleSet = std::bitset<kRuleCount>;

// Every rule of the table.
RuleSet AllRules();

// The least severity a diagnostic must have to be reported. Diagnostics are
// notes or warnings, so kError reports none of them: only the files that
// could not be converted are reported then.
enum class MinimumSeverity : std::uint8_t { kNote, kWarning, kError };

// "note", "warning" or "error".
std::string_view MinimumSeverityName(MinimumSeverity severity);
// The level named `name` (exactly as MinimumSeverityName writes it).
std::optional<MinimumSeverity> ParseMinimumSeverity(std::string_view name);

struct RuleSelection {
  RuleSet rules = AllRules();
  MinimumSeverity min_severity = MinimumSeverity::kNote;

  bool Reports(Rule rule, Severity severity) const {
    return rules[static_cast<std::size_t>(rule)] &&
           static_cast<int>(severity) >= static_cast<int>(min_severity);
  }
};

// Adds to `rules` the rules that `pattern` names: a rule id, or the start of
// ids followed by "*" ("picture-*"; "*" alone names every rule). Returns
// the reason when it names none, empty on success: "unknown rule id
// 'zap-remove' (did you mean 'zap-removed'?)".
std::string AddRulePattern(std::string_view pattern, RuleSet& rules);

// The same for a comma-separated list of patterns ("picture-*,zap-removed");
// blanks around each are ignored, and an empty list names no rule.
std::string AddRulePatterns(std::string_view patterns, RuleSet& rules);

// The ids of `rules`, comma-separated, in the order of the rule table.
std::string RuleIds(const RuleSet& rules);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_RULE_SELECTION_H_
