/*
 * Runs single source lines through a Converter and compares what reaches the sink with tables of
 * expected results. One test looks at the text of the written lines, the other at their origins:
 * the statement row, the kind of line, the rule if there is one, and whether the line is the
 * output statement or stands ahead of it. Each case builds its own sink and converter, so nothing
 * kept from one statement can reach the next.
 */
#include "statements/compound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/converter.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::CollectingSink;

// `written` holds line texts in the first test and origin descriptions in the second. The vectors
// are compared whole, so the order and number of entries count too.
struct CompoundCase {
  const char* source;  // with its indent
  std::vector<std::string> written;
};

TEST(CompoundForms, LinesWritten) {
  // Operands keep their blanks: the two behind "nChoice  " plus the one before "=" make three.
  // Words are also found inside longer ones: "mcenter" becomes "m&&CENTER", and the "into" within
  // "pointofsale" is taken first, which leaves "fsale INTO pos" as the link's target.
  const CompoundCase cases[] = {
      {"CLOSE DATABASES", {"CLOSE DATABASES", "SET DATABASE TO database"}},
      {"   close databases && all done",
       {"   close databases && all done", "   SET DATABASE TO database"}},
      {"MENU TO choice", {"READ", "choice = READGET()"}},
      {"    menu to nChoice  ", {"    READ", "    nChoice   = READGET()"}},
      {"MENU TO ", {"READ", " = READGET()"}},
      {"MENU TO", {"MENU TO"}},
      {"SET MESSAGE TO 24 CENTER", {"SET MESSAGE TO 24 &&CENTER"}},
      {"set message to 23 center", {"set message to 23 &&CENTER"}},
      {"SET MESSAGE TO 24", {"SET MESSAGE TO 24"}},
      {"SET MESSAGE TO mcenter", {"SET MESSAGE TO m&&CENTER"}},
      {"set relation to custno into cust", {"LINK TO  cust BY custno"}},
      {"SET RELATION TO custno", {"LINK TO  BY custno"}},
      {"SET RELATION TO  custno INTO cust  ", {"LINK TO  cust   BY  custno"}},
      {"SET RELATION TO pointofsale INTO pos", {"LINK TO fsale INTO pos BY pointofsale"}},
      // The operand is cut behind the key with its blank.
      {"SET RELATION TOx INTO y", {"LINK TO  BY "}},
      {"SET RELATION TO // rev2", {"LINK TO  BY // rev2"}},
      {"  SET RELATION TO",
       {"  *!!! Zarvo Requires LINK TO Tablename/Alias to Unlink relationship",
        "  *!!! You Must Complete Syntax On Your Own.", "  * LINK TO ???"}},
      {"  SET RELATION TO   ",
       {"  *!!! Zarvo Requires LINK TO Tablename/Alias to Unlink relationship",
        "  *!!! You Must Complete Syntax On Your Own.", "  * LINK TO ???"}},
  };
  for (const CompoundCase& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which source line
    // failed.
    SCOPED_TRACE(std::string("source: «") + c.source + "»");
    CollectingSink sink;
    Converter converter(sink);
    converter.ConvertLine(c.source);
    EXPECT_EQ(sink.TakeLines(), c.written);
  }
}

TEST(CompoundForms, Origins) {
  // Where a statement gives several lines, only the last is marked "output".
  const CompoundCase cases[] = {
      {"CLOSE DATABASES",
       {"«CLOSE DATABASES» statement ahead", "«CLOSE DATABASES» statement output"}},
      {"MENU TO choice", {"«MENU TO » statement ahead", "«MENU TO » statement output"}},
      {"SET MESSAGE TO 24 CENTER", {"«SET MESSAGE TO » statement output"}},
      {"SET RELATION TO a INTO b", {"«SET RELATION TO» statement output"}},
      // Operands that are only a comment, or nothing behind the key's blank,
      // make a link form that names nothing.
      {"SET RELATION TO // rev2", {"«SET RELATION TO» statement link-operands output"}},
      {"SET RELATION TO   && none", {"«SET RELATION TO» statement link-operands output"}},
      {"SET RELATION TO /* later */", {"«SET RELATION TO» statement link-operands output"}},
      {"SET RELATION TOx INTO y", {"«SET RELATION TO» statement link-operands output"}},
      {"SET RELATION TO a // rev2", {"«SET RELATION TO» statement output"}},
      {"SET RELATION TO",
       {"«SET RELATION TO» warning link-operands ahead",
        "«SET RELATION TO» warning link-operands ahead",
        "«SET RELATION TO» placeholder link-operands output"}},
  };
  for (const CompoundCase& c : cases) {
    SCOPED_TRACE(std::string("source: «") + c.source + "»");
    CollectingSink sink;
    Converter converter(sink);
    converter.ConvertLine(c.source);
    EXPECT_EQ(sink.TakeOrigins(), c.written);
  }
}

}  // namespace
}  // namespace prg2zarvo
