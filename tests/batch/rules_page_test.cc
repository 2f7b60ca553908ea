/*
 * Renders the rules page from a default-constructed set of occurrences and checks that each
 * reported rule still gets its own section, its escaped description and a link to its page that
 * says the run had none.
 */
#include "batch/site/rules_page.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/core/html_text.h"
#include "batch/site/page_names.h"
#include "rules/rule.h"

namespace prg2zarvo {
namespace {

TEST(RenderRulesPage, ExplainsEveryRuleAtItsAnchor) {
  const std::string page = RenderRulesPage(RuleOccurrences());
  for (const RuleInfo& rule : ReportedRules()) {
    SCOPED_TRACE(rule.id);
    EXPECT_NE(page.find("<section class=\"rule\" id=\"" + std::string(rule.id) + "\">"),
              std::string::npos);
    EXPECT_NE(page.find(HtmlEscaped(rule.full_description)), std::string::npos);
    EXPECT_NE(page.find("<a href=" + RulePageName(rule.id) + ">No occurrence in this run</a>"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace prg2zarvo
