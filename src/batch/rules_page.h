// The review site's rules.html: what each rule means, at an anchor named by
// its id.
#ifndef PRG2ZARVO_BATCH_RULES_PAGE_H_
#define PRG2ZARVO_BATCH_RULES_PAGE_H_

#include <string>

namespace prg2zarvo {

// rules.html, from the rule table behind --list-rules.
std::string RenderRulesPage();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_RULES_PAGE_H_
