// The rules the batch front end reports, with their descriptions: one table
// shared by --list-rules, the SARIF report and the documentation pages.
#ifndef PRG2ZARVO_BATCH_RULES_H_
#define PRG2ZARVO_BATCH_RULES_H_

#include <string_view>
#include <vector>

#include "rules/output_sink.h"

namespace prg2zarvo {

enum class Severity { kNote, kWarning };

// "note" or "warning", as printed in diagnostics and SARIF levels.
std::string_view SeverityName(Severity severity);

struct RuleInfo {
  Rule rule;
  std::string_view id;  // RuleId(rule)
  Severity severity;    // the severity of its diagnostics
  // One sentence: what happened to the line. Also the message of a diagnostic
  // that has no warning text of its own (notes, placeholders).
  std::string_view short_description;
  // What the construct becomes and what is left to do by hand.
  std::string_view full_description;
};

// Every rule the batch front end reports, in a fixed order (the order of
// --list-rules, of SARIF's rule list and of per-rule counts).
const std::vector<RuleInfo>& ReportedRules();

// The entry of `rule`; null when the rule is not reported.
const RuleInfo* FindRuleInfo(Rule rule);

// Position of `rule` in ReportedRules(); -1 when it is not reported.
int RuleIndex(Rule rule);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_RULES_H_
