/*
 * Walks the table of reported rules once and checks that ids, descriptions, lookup by rule and
 * docs/rules.md agree.
 */
#include "batch/rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "batch/batch_test_util.h"

namespace prg2zarvo {
namespace {

// The one table of rule descriptions feeds --list-rules, SARIF and the docs.
TEST(ReportedRules, EveryRuleIsDescribedAndDocumented) {
  const std::string reference =
      batch_testing::Contents(std::string(PRG2ZARVO_SOURCE_DIR) + "/docs/rules.md");
  std::set<std::string> ids;
  for (const RuleInfo& rule : ReportedRules()) {
    SCOPED_TRACE(rule.id);
    EXPECT_EQ(rule.id, RuleId(rule.rule));
    // insert() gives false for an id already in the set, so two rules sharing one fail here.
    EXPECT_TRUE(ids.insert(std::string(rule.id)).second);
    EXPECT_FALSE(rule.short_description.empty());
    EXPECT_FALSE(rule.full_description.empty());
    EXPECT_EQ(FindRuleInfo(rule.rule), &rule);
    // With its backticks, an id cannot match inside a longer one.
    EXPECT_NE(reference.find("`" + std::string(rule.id) + "`"), std::string::npos);
  }
  EXPECT_EQ(FindRuleInfo(Rule::kNone), nullptr);
}

}  // namespace
}  // namespace prg2zarvo
