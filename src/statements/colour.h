// SET COLOR TO with letter colours, turned into the target's numeric colour
// statement.
#ifndef PRG2ZARVO_STATEMENTS_COLOUR_H_
#define PRG2ZARVO_STATEMENTS_COLOUR_H_

#include <string>
#include <string_view>

#include "statements/lines_ahead.h"

namespace prg2zarvo {

// `line` begins with SET COLOR TO in any case. When the colour text ahead of
// any "&&" holds only colour letters and the separators, the output statement
// is "SET COLOR 3 TO" with the first pair as foreground + background*16
// (+ 128 for a blinking foreground), followed by "&&", the first pair and the
// rest of the line. Otherwise only the keyword becomes "SET COLOR 3 TO"
// (reported as Rule::kColourKept). Writes nothing ahead and keeps no state.
OutputKind TranslateColour(std::string_view line, std::string& output_statement);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_COLOUR_H_
