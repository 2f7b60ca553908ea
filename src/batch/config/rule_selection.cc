/*
 * Turns rule patterns and severity names from text into a RuleSet or MinimumSeverity, and back
 * into text. AddRulePatterns splits a list at its commas and hands each trimmed item to
 * AddRulePattern, which sets bits in the caller's set or returns an error text. Ids are looked up
 * in ReportedRules(), whose order also decides that of RuleIds, and a rule's enum value is its
 * bit's index.
 */
#include "batch/config/rule_selection.h"

#include <vector>

#include "batch/config/suggestion.h"
#include "batch/core/name_quoting.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  // A character that is not blank exists here, so the second search succeeds: for " a " both
  // positions are 1 and the length is 1.
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

std::string Quoted(std::string_view text) { return QuotedValue(text); }

}  // namespace

RuleSet AllRules() {
  RuleSet rules;
  for (const RuleInfo& rule : ReportedRules()) rules.set(static_cast<std::size_t>(rule.rule));
  return rules;
}

std::string_view MinimumSeverityName(MinimumSeverity severity) {
  switch (severity) {
    case MinimumSeverity::kNote:
      return "note";
    case MinimumSeverity::kWarning:
      return "warning";
    case MinimumSeverity::kError:
      return "error";
  }
  return "note";
}

std::optional<MinimumSeverity> ParseMinimumSeverity(std::string_view name) {
  // Comparing with MinimumSeverityName's own output keeps parsing and printing in step.
  for (const MinimumSeverity severity :
       {MinimumSeverity::kNote, MinimumSeverity::kWarning, MinimumSeverity::kError}) {
    if (name == MinimumSeverityName(severity)) return severity;
  }
  return std::nullopt;
}

std::string AddRulePattern(std::string_view pattern, RuleSet& rules) {
  // For "*" alone, `start` is empty and matches every id.
  const bool prefix = !pattern.empty() && pattern.back() == '*';
  const std::string_view start = prefix ? pattern.substr(0, pattern.size() - 1) : pattern;
  bool named = false;
  std::vector<std::string_view> ids;
  for (const RuleInfo& rule : ReportedRules()) {
    ids.push_back(rule.id);
    if (prefix ? rule.id.substr(0, start.size()) == start : rule.id == pattern) {
      rules.set(static_cast<std::size_t>(rule.rule));
      named = true;
    }
  }
  if (named) return "";
  if (pattern.empty()) return "empty rule id";
  if (prefix) return "no rule id starts with " + Quoted(start);
  // The start of an id, or of several, is likely meant for them.
  std::vector<std::string_view> longer;
  for (const std::string_view id : ids) {
    if (id.substr(0, pattern.size()) == pattern) longer.push_back(id);
  }
  // The id is compared with itself, at distance 0, so it is suggested however short the pattern
  // is. Measured from "zap", "zap-removed" would be 8 edits away, over DidYouMean's limit of 3 / 2
  // = 1.
  if (longer.size() == 1)
    return "unknown rule id " + Quoted(pattern) + DidYouMean(longer[0], longer);
  if (longer.size() > 1) {
    return "unknown rule id " + Quoted(pattern) + " (did you mean " +
           Quoted(std::string(pattern) + "*") + ", the " + std::to_string(longer.size()) +
           " ids that start with it?)";
  }
  return "unknown rule id " + Quoted(pattern) + DidYouMean(pattern, ids);
}

std::string AddRulePatterns(std::string_view patterns, RuleSet& rules) {
  // Only a wholly blank list is accepted as empty. An empty item, as in "a,,b" or "a,", reaches
  // AddRulePattern and is an error.
  if (Trimmed(patterns).empty()) return "";
  for (;;) {
    const std::size_t comma = patterns.find(',');
    const std::string error = AddRulePattern(Trimmed(patterns.substr(0, comma)), rules);
    // Rules added by earlier items stay in `rules` after an error.
    if (!error.empty()) return error;
    if (comma == std::string_view::npos) return "";
    patterns.remove_prefix(comma + 1);
  }
}

std::string RuleIds(const RuleSet& rules) {
  std::string ids;
  for (const RuleInfo& rule : ReportedRules()) {
    if (!rules[static_cast<std::size_t>(rule.rule)]) continue;
    if (!ids.empty()) ids += ',';
    ids += rule.id;
  }
  return ids;
}

}  // namespace prg2zarvo
