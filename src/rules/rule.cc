/*
 * Holds the constant table that gives each reported rule its id, severity and texts, and answers
 * lookups in it. A rule's numeric value, less one, is its index, so a lookup is plain array
 * indexing with no search. That only works while table and enum keep the same order, which a
 * compile-time check enforces before any of the lookup functions can be used. RuleId goes through
 * InfoOf, and both read the same table that ReportedRules hands out whole. Nothing here changes at
 * run time, so there is no call order to respect.
 */
#include "rules/rule.h"

namespace prg2zarvo {
namespace {

// clang-format off
constexpr RuleTable kRules = {{
    {Rule::kPictureFunction, "picture-function", Severity::kWarning,
     "PICTURE template with a function: translate it by hand",
     "A PICTURE template that holds '@' is copied between apostrophes unchanged and the "
     "warning line \"*!!! You Need To Translate Picture Functions Manually\" is written ahead "
     "of the statement. Translate the picture function into Zarvo's template notation."},
    {Rule::kPictureLogical, "picture-logical", Severity::kWarning,
     "logical PICTURE template: Zarvo can use an option expression",
     "A PICTURE template that holds 'L' becomes 'u' OPTION 't\"Yes\"f\"No\"' and the warning "
     "line \"*!!! Zarvo Can Use An Option Expression For Logicals\" is written ahead. Check "
     "the option expression and remove the warning line."},
    {Rule::kPictureYesNo, "picture-yes-no", Severity::kWarning,
     "yes/no PICTURE template: Zarvo can use a yes/no option expression",
     "A PICTURE template that holds 'Y' becomes 'u' OPTION 't\"Yes\"f\"No\"' and the warning "
     "line \"*!!! Zarvo Can Use A Yes/No Option Expression For Logicals\" is written ahead. "
     "Check the option expression and remove the warning line."},
    {Rule::kPictureUnsplit, "picture-unsplit", Severity::kNote,
     "PICTURE clause without a template: the line is left unchanged",
     "A PICTURE keyword followed by nothing but blanks, by a lone delimiter, or by a "
     "delimiter and a blank has no template to translate; the line is left as it is and no "
     "warning line is written. Check the clause by hand."},
    {Rule::kUnloadName, "unload-name", Severity::kWarning,
     "CLOSE PROCEDURE with no procedure file known: placeholder written",
     "CLOSE PROCEDURE becomes UNLOAD followed by the name of the procedure file that the last "
     "SET PROCEDURE TO opened. When none is open, the warning line \"*!!! Zarvo Requires "
     "Alias to UNLOAD <procedure_name>\" and the placeholder \"* UNLOAD ???\" are written "
     "instead: write the UNLOAD statement by hand."},
    {Rule::kSelectAlias, "select-alias", Severity::kWarning,
     "SELECT of a work area by number or letter: Zarvo needs an alias",
     "SELECT followed by a single character (a work-area number or letter) becomes the "
     "comment \"*!!! SELECT 2 -  Needs Alias\". Replace it with a statement that selects the "
     "table by its alias."},
    {Rule::kCloseTableAlias, "close-table-alias", Severity::kWarning,
     "bare USE with no table known: placeholder written",
     "A bare USE becomes CLOSE TABLE followed by the table or alias that the last USE or "
     "SELECT named. When none is known, the warning line \"*!!! Zarvo Requires Alias TO CLOSE "
     "TABLE\" and the placeholder \"* CLOSE TABLE ???\" are written instead: write the CLOSE "
     "TABLE statement by hand."},
    {Rule::kLinkOperands, "link-operands", Severity::kWarning,
     "SET RELATION TO without operands: LINK TO left to finish",
     "SET RELATION TO key INTO alias becomes LINK TO alias BY key. Without operands it "
     "becomes the warning lines \"*!!! Zarvo Requires LINK TO Tablename/Alias to Unlink "
     "relationship\" and \"*!!! You Must Complete Syntax On Your Own.\" and the placeholder "
     "\"* LINK TO ???\": write the LINK TO statement by hand. A relation whose operands are "
     "only a comment (SET RELATION TO // later) becomes a LINK TO that names neither table "
     "nor key (LINK TO  BY // later): finish it by hand too."},
    {Rule::kColourKept, "colour-kept", Severity::kNote,
     "colour specification kept as text",
     "SET COLOR TO with letter colours becomes SET COLOR 3 TO and a number expression, the "
     "source's colours kept behind \"&&\". A colour specification that the number expression "
     "cannot express (a macro, lower-case letters, digits) is kept as text behind SET COLOR "
     "3 TO; check that Zarvo accepts it."},
    {Rule::kPackRemoved, "pack-removed", Severity::kWarning,
     "PACK replaced by a warning comment",
     "A PACK statement becomes the comment \"*!!! Zarvo Does Not Have Any Need For PACK "
     "statment\". Remove the comment, or the code around it that relied on PACK."},
    {Rule::kZapRemoved, "zap-removed", Severity::kWarning,
     "ZAP replaced by a warning comment",
     "A ZAP statement becomes the comment \"*!!! Zarvo Does Not Use ZAP statment\". Empty the "
     "table another way, or remove the comment."},
    {Rule::kSetDeletedRemoved, "set-deleted-removed", Severity::kNote,
     "SET DELETED line removed",
     "A SET DELETED statement with an operand is removed: nothing is written for it."},
    {Rule::kSetSafetyRemoved, "set-safety-removed", Severity::kNote,
     "SET SAFETY line left blank",
     "A SET SAFETY statement with an operand is replaced by an empty line (its indent only)."},
    {Rule::kSetScoreboardRemoved, "set-scoreboard-removed", Severity::kNote,
     "SET SCOREBOARD line left blank",
     "A SET SCOREBOARD statement is replaced by an empty line (its indent only)."},
    {Rule::kLfLineEnds, "lf-line-ends", Severity::kNote,
     "file without carriage returns: read and written with line-feed line ends",
     "A file that holds no carriage return is read as lines ended by line feed, and its "
     "output is written with line-feed line ends too. --dos-line-ends reads every file by "
     "the DOS line rules instead.",
     "read with line-feed line ends"},
    {Rule::kByteOrderMark, "byte-order-mark", Severity::kNote,
     "file begins with a UTF-8 byte-order mark: kept, and the lines read behind it",
     "A file that begins with the UTF-8 byte-order mark (the bytes EF BB BF, which many "
     "editors write) would have it read as the start of its first line, where it hides the "
     "first statement. The mark is written back as it stands at the start of the output, the "
     "lines are read and converted behind it, and the file's text is shown as UTF-8. A mark "
     "that an editor adds to an edited output is set aside when the output is merged, and "
     "kept.",
     "read behind a UTF-8 byte-order mark"},
    {Rule::kAbbreviatedKeyword, "abbreviated-keyword", Severity::kWarning,
     "command keyword shortened to four letters: not translated",
     "dBASE accepts every word of a command keyword cut down to its first four letters or "
     "more (SELE 2, REST SCRE, SET COLO TO W/B), but the converter translates only the full "
     "keywords, so such a line passes through unchanged and is reported as a warning. With "
     "--expand-abbreviations the full keyword, in upper case, is written in place of the "
     "shortened words before the line is translated (SELE 2 then becomes \"*!!! SELECT 2 -  "
     "Needs Alias\"), and the diagnostic is a note."},
    {Rule::kLineDropped, "line-dropped", Severity::kNote, "line reading -1 dropped",
     "A line that reads \"-1\" once its indent is taken off equals the converter's suppress "
     "marker, so nothing is written for it."},
    {Rule::kKeywordPrefix, "keyword-prefix", Severity::kWarning,
     "statement keyword taken from the start of a longer word",
     "A statement keyword that does not end in a blank is recognised at the start of the line "
     "also where the line's word goes on behind it (a letter, digit or underscore follows), "
     "and the line is translated as that statement all the same: SET DEVICE TO PRINTER "
     "becomes SET OUTPUT TO PRINTERER, next_char := 1 becomes ENDFOR_char := 1, a call "
     "ZAPARQ() becomes the ZAP warning comment, USEREDE() is taken for a USE of a table. The "
     "diagnostic names the word as written, the keyword it was taken for and what the line "
     "became: restore the line by hand. SET PRINT ON and SET PRINT OFF, whose keyword ends "
     "inside the word by design, are not reported."},
    {Rule::kTabIndent, "tab-indent", Severity::kWarning,
     "statement behind a tab in the indent: not translated",
     "Only blanks make a line's indent, so a line whose indent holds a tab keeps the tab as "
     "the first character of its statement, and no statement row recognises it: a tab and DO "
     "WHILE x pass through as they stand while an ENDDO behind blanks becomes ENDWHILE. Each such "
     "line that would be translated behind blanks alone is reported. Replace the tabs by "
     "blanks, or convert with --tab-indent=translate (tab-indent = \"translate\"), which "
     "takes leading tabs and blanks for the indent and writes them back as they stood."},
    {Rule::kNulDropped, "nul-dropped", Severity::kNote, "NUL bytes dropped from the line",
     "A NUL byte (character 0) never becomes part of a line: the reader drops it, so the "
     "output line lacks it and the bytes around it close up. The diagnostic's column is where "
     "the line's first NUL stood. Check that the line still says what it meant, or that the "
     "file is a program file at all."},
    {Rule::kMerged, "merged", Severity::kNote,
     "hand edits merged with the new conversion",
     "An output that was edited by hand since prg2zarvo wrote it, whose source changed since, "
     "gets the changes of the new conversion merged into the edited text line by line. The "
     "edited text is kept first beside the output (NAME.pgm.~1~, the next number each time), "
     "and the note names that copy. Check the merged lines."},
    {Rule::kMergeConflict, "merge-conflict", Severity::kError,
     "a hand edit and the new conversion change the same lines",
     "Where the hand edit of an output and the new conversion of its changed source change the "
     "same lines, both versions are written between conflict markers as git writes them: "
     "\"<<<<<<< edited NAME.pgm\", the edited lines, \"=======\", the newly converted lines and "
     "\">>>>>>> converted from NAME.prg\". The edited text is kept beside the output first. "
     "Keep the right lines, remove the markers, and run prg2zarvo again."},
}};
// clang-format on

// Each entry stands at the place of its rule, so that a rule finds its entry
// by its value alone. An entry left out leaves a value-initialised one at
// the end (Rule::kNone, no texts), which fails this check as well; one too
// many does not compile.
constexpr bool EachEntryAtItsRule() {
  // The loop runs over the array's size, which comes from the enum (kCount less one, now 23), and
  // not from the number of entries written out above. That is why a forgotten entry is still
  // visited.
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    const RuleInfo& info = kRules[i];
    // The offset of one is there because kNone has the value 0 and no entry. kPictureFunction is 1
    // and must stand at index 0, kMergeConflict is 23 and must stand at index 22. If kMerged (22)
    // and kMergeConflict changed places, index 21 would hold 23 where 22 is expected and the check
    // would fail.
    if (static_cast<std::size_t>(info.rule) != i + 1) return false;
    // These three texts are required of each rule. files_phrase is not tested, because it is
    // rightly empty for rules that speak of single lines. A non-empty id also matters to RuleId,
    // whose empty result then stands for kNone alone among the valid rules.
    if (info.id.empty() || info.short_description.empty() || info.full_description.empty()) {
      return false;
    }
    // Comparing only with the entries before this one still covers each pair once: the entry at
    // index 2 is held against 0 and 1, and later entries are held against it in their turn.
    // Starting at j = i would compare an entry with itself and fail at once. With 23 entries this
    // makes 253 comparisons, all done by the compiler.
    for (std::size_t j = 0; j < i; ++j) {
      // The comparison is by content and case-sensitive, so two ids differing only in the case of
      // a letter would count as distinct.
      if (kRules[j].id == info.id) return false;
    }
  }
  return true;
}
// A failure stops the build but does not say which entry caused it. To add a rule, put its
// enumerator before kCount and its entry at the matching place in the table. A value inserted in
// the middle of the enum shifts all later ones by one, so an entry appended at the end instead
// would fail the check from the insertion point on.
static_assert(EachEntryAtItsRule(),
              "the rule table lists every rule in the order of its value, each with its own id "
              "and both texts");

}  // namespace

// The returned view refers to a string literal, so a caller may keep it for as long as the program
// runs.
std::string_view SeverityName(Severity severity) {
  // There is no default label, so compilers that warn about unhandled enumerators can point here
  // when a severity is added.
  switch (severity) {
    case Severity::kNote:
      return "note";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      return "error";
  }
  // Reached only by a value that is none of the three enumerators, which a cast can produce.
  // Without this return such a value would run off the end of a non-void function, which is
  // undefined behaviour.
  return "note";
}

// Returns a reference to the one table, not a copy. The table is a constant expression with static
// storage, so it is already filled when initialisers of other static objects run, and references
// to its entries stay valid until the program ends.
const RuleTable& ReportedRules() { return kRules; }

// The index is not checked at run time. kPictureYesNo (3) gives index 2, but kNone would wrap
// round from 0 - 1 to the largest std::size_t, and kCount (24) would give 23, one past the last
// entry. Callers that may hold kNone must test for it first, as RuleId does.
const RuleInfo& InfoOf(Rule rule) { return kRules[static_cast<std::size_t>(rule) - 1]; }

std::string_view RuleId(Rule rule) {
  // The test has to come before the lookup: only the chosen branch is evaluated, so InfoOf never
  // sees kNone from here. kCount is not caught, so InfoOf's condition on it passes on to callers
  // of this function.
  return rule == Rule::kNone ? std::string_view() : InfoOf(rule).id;
}

}  // namespace prg2zarvo
