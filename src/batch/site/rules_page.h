// The review site's rules.html: what each rule means, at an anchor named by
// its id, with a link to the rule's own page.
#ifndef PRG2ZARVO_BATCH_SITE_RULES_PAGE_H_
#define PRG2ZARVO_BATCH_SITE_RULES_PAGE_H_

#include <string>

#include "batch/site/rule_pages.h"

namespace prg2zarvo {

// rules.html, from the rule table behind --list-rules, with the count of
// each rule's occurrences.
std::string RenderRulesPage(const RuleOccurrences& occurrences);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SITE_RULES_PAGE_H_
