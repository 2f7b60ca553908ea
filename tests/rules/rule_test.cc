#include "rules/rule.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

TEST(RuleTable, FindsEachRuleByItsValue) {
  for (const RuleInfo& rule : ReportedRules()) {
    SCOPED_TRACE(rule.id);
    EXPECT_EQ(&InfoOf(rule.rule), &rule);
    EXPECT_EQ(RuleId(rule.rule), rule.id);
    EXPECT_EQ(&ReportedRules()[static_cast<std::size_t>(RuleIndex(rule.rule))], &rule);
  }
  EXPECT_EQ(RuleId(Rule::kNone), "");
}

// docs/rules.md is written by hand; its table of rule ids names every rule
// of the table, in the table's order, each with the table's severity (a
// severity that depends on an option is followed by the other one), and its
// text explains each.
TEST(RuleTable, DocumentationListsEveryRuleWithItsSeverity) {
  const std::string reference =
      test_support::Contents(std::string(PRG2ZARVO_SOURCE_DIR) + "/docs/rules.md");
  const std::regex row("\\n\\| `([a-z-]+)` \\| (note|warning|error)[ |]");
  std::vector<std::string> documented;
  std::vector<std::string> severities;
  for (std::sregex_iterator it(reference.begin(), reference.end(), row), end; it != end; ++it) {
    documented.push_back((*it)[1]);
    severities.push_back((*it)[2]);
  }
  std::vector<std::string> ids;
  std::vector<std::string> table_severities;
  for (const RuleInfo& rule : ReportedRules()) {
    ids.emplace_back(rule.id);
    table_severities.emplace_back(SeverityName(rule.severity));
    // Besides its row, the text that explains the rule names it.
    const std::string quoted = "`" + std::string(rule.id) + "`";
    EXPECT_NE(reference.find(quoted, reference.find(quoted) + 1), std::string::npos)
        << rule.id << " is not explained";
  }
  EXPECT_EQ(documented, ids);
  EXPECT_EQ(severities, table_severities);
}

}  // namespace
}  // namespace prg2zarvo
