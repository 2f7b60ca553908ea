// Command keywords shortened to their first four letters or more.
//
// dBASE and Clipper accept every word of a command keyword cut down to four
// letters (SELE 2, REST SCRE, SET COLO TO W/B). The statement table knows only
// the full keywords, so such a line would pass through untranslated; this
// finds those lines and writes them with the full keyword.
#ifndef PRG2ZARVO_STATEMENTS_ABBREVIATIONS_H_
#define PRG2ZARVO_STATEMENTS_ABBREVIATIONS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prg2zarvo {

struct Abbreviation {
  // The keyword words at the start of the line, as written ("sele", "REST SCRE").
  std::size_t length = 0;
  // Those words written in full, in upper case ("SELECT", "RESTORE SCREEN").
  std::string full;

  bool found() const { return length != 0; }
};

// Finds a shortened keyword at the start of `line` (its indent taken off).
// Each word of a statement key may be cut to four letters or more (a word of
// four letters or fewer must stand whole), in any letter case, and must end
// where the line's word ends (at a blank, the line's end or a character that
// cannot continue a word). At least one word must be shortened, and with the
// full words in place the line must pass a row of the statement table other
// than the pass-through row. The caller asks only about lines that the table
// passes through; nothing is found in any other line either.
Abbreviation FindAbbreviation(std::string_view line);

// The test FindAbbreviation makes of one key, `key` of the table: whether
// it takes the start of `line` with at least one of its words shortened,
// the line then passing a row other than the pass-through row. Fills
// `abbreviation` when it does. FindAbbreviation tries only the keys that
// can begin the line, in the table's order; its plain twin tries them all.
bool MatchShortenedKey(std::string_view line, std::string_view key, Abbreviation& abbreviation);

// `line` with its shortened keyword replaced by the full one; the rest of the
// line is kept exactly.
std::string ExpandAbbreviation(std::string_view line, const Abbreviation& abbreviation);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_ABBREVIATIONS_H_
