/*
 * Holds the table of reported rules and the lookups into it. An entry ties a Rule to its id, its
 * severity and two texts, which the HTML pages print. Its place in the table is also the index
 * under which RuleOccurrences keeps the rule's counts and sections. RuleIndex searches the table
 * for that place, and FindRuleInfo builds on RuleIndex, so both agree on which rules are reported.
 * The table is built on first use and does not change afterwards, so an index stays good for the
 * whole run.
 */
#include "batch/rules.h"

namespace prg2zarvo {

// A value other than kWarning reads as "note", so a new severity needs its own case here. The HTML
// pages also use the result as a CSS class name, next to "sev", so a changed word affects styling
// as well as text.
std::string_view SeverityName(Severity severity) {
  return severity == Severity::kWarning ? "warning" : "note";
}

// The order of the entries is the order of the sections in rules.html and of the ids that RuleIds
// writes. Moving an entry reorders both and shifts the indexes of those behind it. A new entry
// also needs kReportedRuleCount to cover it, since RuleOccurrences sizes its vectors by that
// constant.
const std::vector<RuleInfo>& ReportedRules() {
  // A static local is initialised once, even when several threads make the first call together,
  // and later calls only read it. The descriptions are views of string literals, which last as
  // long as the program; a view of a temporary string would dangle here. They are plain text, with
  // quotes and angle brackets unescaped, so whoever writes them into HTML must escape them.
  static const std::vector<RuleInfo> kRules = {
      {Rule::kPictureFunction, RuleId(Rule::kPictureFunction), Severity::kWarning,
       "PICTURE template with a function: translate it by hand",
       "A PICTURE template that holds '@' is copied between apostrophes unchanged and the "
       "warning line \"*!!! You Need To Translate Picture Functions Manually\" is written ahead "
       "of the statement. Translate the picture function into Zarvo's template notation."},
      {Rule::kPictureLogical, RuleId(Rule::kPictureLogical), Severity::kWarning,
       "logical PICTURE template: Zarvo can use an option expression",
       "A PICTURE template that holds 'L' becomes 'u' OPTION 't\"Yes\"f\"No\"' and the warning "
       "line \"*!!! Zarvo Can Use An Option Expression For Logicals\" is written ahead. Check "
       "the option expression and remove the warning line."},
      {Rule::kPictureYesNo, RuleId(Rule::kPictureYesNo), Severity::kWarning,
       "yes/no PICTURE template: Zarvo can use a yes/no option expression",
       "A PICTURE template that holds 'Y' becomes 'u' OPTION 't\"Yes\"f\"No\"' and the warning "
       "line \"*!!! Zarvo Can Use A Yes/No Option Expression For Logicals\" is written ahead. "
       "Check the option expression and remove the warning line."},
      {Rule::kPictureUnsplit, RuleId(Rule::kPictureUnsplit), Severity::kNote,
       "PICTURE clause without a template: the line is left unchanged",
       "A PICTURE keyword followed by nothing but blanks, by a lone delimiter, or by a "
       "delimiter and a blank has no template to translate; the line is left as it is and no "
       "warning line is written. Check the clause by hand."},
      {Rule::kUnloadName, RuleId(Rule::kUnloadName), Severity::kWarning,
       "CLOSE PROCEDURE with no procedure file known: placeholder written",
       "CLOSE PROCEDURE becomes UNLOAD followed by the name of the procedure file that the last "
       "SET PROCEDURE TO opened. When none is open, the warning line \"*!!! Zarvo Requires "
       "Alias to UNLOAD <procedure_name>\" and the placeholder \"* UNLOAD ???\" are written "
       "instead: write the UNLOAD statement by hand."},
      {Rule::kSelectAlias, RuleId(Rule::kSelectAlias), Severity::kWarning,
       "SELECT of a work area by number or letter: Zarvo needs an alias",
       "SELECT followed by a single character (a work-area number or letter) becomes the "
       "comment \"*!!! SELECT 2 -  Needs Alias\". Replace it with a statement that selects the "
       "table by its alias."},
      {Rule::kCloseTableAlias, RuleId(Rule::kCloseTableAlias), Severity::kWarning,
       "bare USE with no table known: placeholder written",
       "A bare USE becomes CLOSE TABLE followed by the table or alias that the last USE or "
       "SELECT named. When none is known, the warning line \"*!!! Zarvo Requires Alias TO CLOSE "
       "TABLE\" and the placeholder \"* CLOSE TABLE ???\" are written instead: write the CLOSE "
       "TABLE statement by hand."},
      {Rule::kLinkOperands, RuleId(Rule::kLinkOperands), Severity::kWarning,
       "SET RELATION TO without operands: placeholder written",
       "SET RELATION TO key INTO alias becomes LINK TO alias BY key. Without operands it "
       "becomes the warning lines \"*!!! Zarvo Requires LINK TO Tablename/Alias to Unlink "
       "relationship\" and \"*!!! You Must Complete Syntax On Your Own.\" and the placeholder "
       "\"* LINK TO ???\": write the LINK TO statement by hand."},
      {Rule::kColourKept, RuleId(Rule::kColourKept), Severity::kNote,
       "colour specification kept as text",
       "SET COLOR TO with letter colours becomes SET COLOR 3 TO and a number expression, the "
       "source's colours kept behind \"&&\". A colour specification that the number expression "
       "cannot express (a macro, lower-case letters, digits) is kept as text behind SET COLOR "
       "3 TO; check that Zarvo accepts it."},
      {Rule::kPackRemoved, RuleId(Rule::kPackRemoved), Severity::kWarning,
       "PACK replaced by a warning comment",
       "A PACK statement becomes the comment \"*!!! Zarvo Does Not Have Any Need For PACK "
       "statment\". Remove the comment, or the code around it that relied on PACK."},
      {Rule::kZapRemoved, RuleId(Rule::kZapRemoved), Severity::kWarning,
       "ZAP replaced by a warning comment",
       "A ZAP statement becomes the comment \"*!!! Zarvo Does Not Use ZAP statment\". Empty the "
       "table another way, or remove the comment."},
      {Rule::kSetDeletedRemoved, RuleId(Rule::kSetDeletedRemoved), Severity::kNote,
       "SET DELETED line removed",
       "A SET DELETED statement with an operand is removed: nothing is written for it."},
      {Rule::kSetSafetyRemoved, RuleId(Rule::kSetSafetyRemoved), Severity::kNote,
       "SET SAFETY line left blank",
       "A SET SAFETY statement with an operand is replaced by an empty line (its indent only)."},
      {Rule::kSetScoreboardRemoved, RuleId(Rule::kSetScoreboardRemoved), Severity::kNote,
       "SET SCOREBOARD line left blank",
       "A SET SCOREBOARD statement is replaced by an empty line (its indent only)."},
      {Rule::kLfLineEnds, RuleId(Rule::kLfLineEnds), Severity::kNote,
       "file without carriage returns: read and written with line-feed line ends",
       "A file that holds no carriage return is read as lines ended by line feed, and its "
       "output is written with line-feed line ends too. --dos-line-ends reads every file by "
       "the DOS line rules instead."},
      {Rule::kAbbreviatedKeyword, RuleId(Rule::kAbbreviatedKeyword), Severity::kWarning,
       "command keyword shortened to four letters: not translated",
       "dBASE accepts every word of a command keyword cut down to its first four letters or "
       "more (SELE 2, REST SCRE, SET COLO TO W/B), but the converter translates only the full "
       "keywords, so such a line passes through unchanged and is reported as a warning. With "
       "--expand-abbreviations the full keyword, in upper case, is written in place of the "
       "shortened words before the line is translated (SELE 2 then becomes \"*!!! SELECT 2 -  "
       "Needs Alias\"), and the diagnostic is a note."},
      {Rule::kLineDropped, RuleId(Rule::kLineDropped), Severity::kNote, "line reading -1 dropped",
       "A line that reads \"-1\" once its indent is taken off equals the converter's suppress "
       "marker, so nothing is written for it."},
  };
  return kRules;
}

// Searches from the front, comparing Rule values, because the enum's values need not follow the
// table's order. Rule::kPictureFunction gives 0, Rule::kPictureYesNo gives 2 and
// Rule::kLineDropped, the last entry, gives 16. Were a rule entered twice, the first entry would
// be found. The table is short, so a linear search for each diagnostic costs little.
int RuleIndex(Rule rule) {
  const std::vector<RuleInfo>& rules = ReportedRules();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].rule == rule) return static_cast<int>(i);
  }
  // Callers must test for this before using it as an index, unless their rule came from
  // ReportedRules(). RuleOccurrences::Add, for one, skips a diagnostic whose rule has no entry.
  return -1;
}

// The pointer leads into the static table, so it stays valid until the program ends and the caller
// must not delete it.
const RuleInfo* FindRuleInfo(Rule rule) {
  const int index = RuleIndex(rule);
  // The sign is tested before the cast, since -1 as a std::size_t would be a huge index.
  return index < 0 ? nullptr : &ReportedRules()[static_cast<std::size_t>(index)];
}

}  // namespace prg2zarvo
