/*
 * Renders the whole page into one string, a section for each reported rule in the order of the
 * table. The counts are read from the occurrences as they stand, so they cover the run only once
 * its last file has been added.
 */
#include "batch/site/rules_page.h"

#include "batch/core/html_text.h"
#include "batch/core/summary.h"
#include "batch/site/page_names.h"
#include "rules/rule.h"

namespace prg2zarvo {

std::string RenderRulesPage(const RuleOccurrences& occurrences) {
  std::string out = PageStart("Rules - prg2zarvo review", PageKind::kLists);
  out +=
      "<h1>Rules</h1>\n<p>Every diagnostic names one of these rules (<code>prg2zarvo "
      "--list-rules</code> lists them too). A <span class=\"sev warning\">warning</span> means "
      "the output holds a warning line or a placeholder that a person must finish or remove; a "
      "<span class=\"sev note\">note</span> means a line was removed, blanked or kept as it was "
      "without a mark in the output.</p>\n";
  for (const RuleInfo& rule : ReportedRules()) {
    out += "<section class=\"rule\" id=\"";
    out += rule.id;
    out += "\">\n<h2><code>";
    out += rule.id;
    out += "</code> ";
    out += "<span class=\"sev ";
    out += SeverityName(rule.severity);
    out += "\">";
    out += SeverityName(rule.severity);
    out += "</span></h2>\n<p><strong>";
    AppendHtmlEscaped(rule.short_description, out);
    out += "</strong></p>\n<p>";
    AppendHtmlEscaped(rule.full_description, out);
    // The attribute has no quotes, which works as long as a rule's id holds no space or '>'.
    out += "</p>\n<p><a href=";
    out += RulePageName(rule.id);
    out += '>';
    const long count = occurrences.count(rule.rule);
    // Reads "No occurrence", "1 occurrence" or "2 occurrences". The link is there for a count of
    // zero too, as WritePage has a text for that case.
    out += count == 0 ? std::string("No occurrence") : GroupedNumber(count);
    out += count == 1 ? " occurrence" : count == 0 ? "" : " occurrences";
    out += " in this run</a></p>\n</section>\n";
  }
  out += kPageEnd;
  return out;
}

}  // namespace prg2zarvo
