/*
 * Generates deterministic dBASE-style program text for the benchmarks, together with single very
 * long lines, and parses the names and sizes their command lines take. AppendLines strings whole
 * procedures together; each one chooses an indentation style, writes a header and hands its body
 * to a block method, which calls itself for nested structures and a statement method for the rest.
 * Every choice comes from one random stream per generator, so adding, removing or reordering a
 * single draw changes all the text that follows for the same seed. The indentation style and the
 * current depth are shared state: StartLine reads them, and a branch that raises the depth has to
 * lower it again before it writes its closing word.
 */
#include "prg_gen.h"

#include <cstdio>

namespace prg2zarvo::bench {

namespace {

// Deduces the length from the array's type, so a word list can grow or shrink without a number to
// keep in step. Handing it a pointer fails to compile instead of giving a wrong count.
template <std::size_t N>
constexpr std::size_t Count(const std::string_view (&)[N]) {
  return N;
}

// Code page 437: box drawing, shading and accented letters.
constexpr std::string_view kTopBox = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
constexpr std::string_view kSideBox = "\xBA            \xBA";
constexpr std::string_view kBottomBox = "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";

constexpr std::string_view kVariables[] = {
    "mchoice", "nrec",   "total",  "mamount", "cname",  "mdate", "i",       "row",
    "col",     "lfound", "nCount", "cCity",   "mzip",   "nBal",  "cFilter", "ok",
    "nKey",    "cLine",  "xval",   "nPage",   "cTitle", "nTax",  "cCode",   "mqty",
};
constexpr std::string_view kTables[] = {"customer", "invoice", "items",  "stock",
                                        "vendors",  "orders",  "ledger", "staff"};
// Runs parallel to kTables and kAliases: entry t here belongs to entry t there, because the USE
// statement takes all three with one index. Add or remove entries in all three lists together.
constexpr std::string_view kIndexes[] = {"custname", "custno", "invdate", "itemno",
                                         "stockid",  "vendno", "ordno",   "ledacct"};
constexpr std::string_view kAliases[] = {"cu", "inv", "it", "st", "ven", "ord", "led", "sf"};
constexpr std::string_view kFields[] = {"name",  "street", "city",    "zip",  "balance",
                                        "price", "qty",    "descr",   "date", "code",
                                        "phone", "credit", "discount"};
// Mixes the three string delimiters (double quotes, single quotes and square brackets), with the
// delimiters as part of each entry, so callers append an entry as it stands.
constexpr std::string_view kPictures[] = {
    "\"@!\"",    "\"999\"",     "\"9,999.99\"", "\"99/99/99\"",   "\"!!!!!!!!!!\"", "\"L\"",
    "\"Y\"",     "\"999.99\"",  "'99999'",      "\"$99,999.99\"", "\"@K 999\"",     "[999.9]",
    "\"XXXXX\"", "\"A!!!!!!\"", "'**9.99'",     "\"99\"",
};
// Besides literal colours the list has a variable, a macro and an entry that carries its own &&
// comment. When AppendTail adds a comment after that last one, the line holds two && marks.
constexpr std::string_view kColours[] = {
    "W/B,N/W",    "GR+/B", "N/W",     "W+/R,W/N", "RB/W", "W/N,N/W,,,W+/N",      "BG+/B", "I",
    "GR+/RB,W/B", "W*/R",  "cColour", "&mcolour", "N/BG", "W/B && menu colours",
};
// Some literals are broken in two after a hex escape, as in \xE1 followed by e. A hex escape takes
// in every hex digit after it, so joining the pieces would make the e part of the escape.
constexpr std::string_view kStrings[] = {
    "\"Customer name:\"",
    "\"Fehler: Ung\x81ltige Eingabe\"",
    "\"Men\xA3 principal\"",
    "\"Se\xA4or\"",
    "\"Stra\xE1"
    "e\"",
    "\"\x8E"
    "nderung speichern? (J/N)\"",
    "\"Caf\x82 cr\x8Ame br\x81l\x82\"",
    "'Press any key to continue'",
    "\"Total:\"",
    "'\xB0\xB1\xB2\xDB\xDB\xB2\xB1\xB0'",
    "\"\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF\"",
    "\"Invoice no.\"",
    "[Record not found]",
};
// One entry names LASTKEY() inside a comment, so that a key also turns up where it is only text.
constexpr std::string_view kComments[] = {
    "main menu loop",
    "show the header",
    "keep the totals",
    "F\x81r alle Kunden",
    "skip deleted records",
    "reads the next key",
    "see LASTKEY() handling above",
    "TODO: check the index",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
};
constexpr std::string_view kProcedureFiles[] = {"procs", "utils", "screens", "reports"};
constexpr std::string_view kProcedureNames[] = {"EditCust", "ShowMenu", "PrintInv", "Totals",
                                                "Lookup",   "Reindex",  "AskYesNo", "Browse"};

// The real-like profile's words: longer names, as people wrote them once
// the files were their own.
constexpr std::string_view kRealVariables[] = {
    "mcustomerno", "mname",       "mtotaldue", "mcount",  "mchoice",  "mamount",
    "minvdate",    "mkeypressed", "m_street",  "m_city",  "nLineNo",  "nPageNo",
    "cHeader",     "lPrinted",    "nRecord",   "cAnswer", "mbalance", "mdiscount",
    "mqty",        "mprice",      "cFilter",   "nWidth",  "mtaxrate", "minvno",
};
constexpr std::string_view kRealFields[] = {
    "custno", "name",     "street",  "city",   "zipcode", "balance",   "price",
    "qty",    "descript", "invdate", "amount", "phone",   "creditlim", "discount",
};
// The split literals keep the letters f and b, which are hex digits, out of the \x81 escape before
// them. Entries serve both as whole comment lines and as the text after && at the end of a
// statement.
constexpr std::string_view kRealComments[] = {
    "Computes the totals of the current customer's open invoices",
    "Reads the next record and skips the deleted ones",
    "Asks the user whether the changes are to be saved",
    "Prints the page header with the date and the page number",
    "Rebuilds the index files after the nightly import",
    "Keeps the old balance for the audit report",
    "Moves the cursor to the first empty field",
    "Changed 11/04/89: the discount applies to the net amount only",
    "Kundennummer pr\x81"
    "fen und Saldo \x81"
    "bernehmen",
    "Do not change the order of the fields below!",
    "----------------------------------------------------------",
    "**********************************************************",
    "",
};
constexpr std::string_view kRealStrings[] = {
    "\"Customer number ......:\"",
    "\"Name of the customer .:\"",
    "\"Street ........:\"",
    "\"Save changes (Y/N)? \"",
    "\"No such customer\"",
    "'Press any key to continue'",
    "\"Page \"",
    "\"Stra\xE1"
    "e und Hausnummer:\"",
    "\"Total amount due:\"",
    "[Record is in use by another station]",
};
// Calls that hold no key of the rewrites and no trigger of the line scan.
constexpr std::string_view kQuietCalls[] = {
    "TRIM(",  "UPPER(",   "SUBSTR(", "STR(",  "VAL(",  "LEN(",   "RECNO(",
    "ROUND(", "ALLTRIM(", "CHR(",    "CTOD(", "DTOC(", "LOWER(", "FOUND(",
};
// Calls the line scan cannot tell from a rewrite's key by their last
// letter before the parenthesis, and which no rewrite changes.
constexpr std::string_view kLookalikeCalls[] = {
    "DATE()",
    "TIME()",
    "TYPE(\"mname\")",
    "EMPTY(mname)",
    "INKEY(0)",
    "IF(mqty > 0, 1, 0)",
    "FILE(\"custs.ntx\")",
    "YEAR(mdate)",
    "DAY(mdate)",
};
constexpr std::string_view kRealSets[] = {
    "TALK OFF",
    "EXACT ON",
    "DATE BRITISH",
    "CENTURY ON",
    "FILTER TO",
    "ORDER TO 1",
    "INDEX TO custno, custname",
    "CONFIRM ON",
    "INTENSITY OFF",
    "SOFTSEEK ON",
};

}  // namespace

// This is SplitMix64: the state steps by an odd constant and the shifts and multiplications
// scramble a copy of it. The arithmetic relies on unsigned wraparound modulo 2^64. As the step is
// odd, the state runs through all 2^64 values before it repeats, so a seed of zero is as usable as
// another.
std::uint64_t Random::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Takes only the seed and the profile; the indentation style and depth are set anew at the start
// of each procedure, before the first StartLine.
ProgramGenerator::ProgramGenerator(std::uint64_t seed, Profile profile)
    : random_(seed), profile_(profile) {}

std::string_view ProfileName(Profile profile) {
  return profile == Profile::kRealLike ? "real" : "adversarial";
}

// Compares against ProfileName, so the accepted spellings and the printed ones cannot drift apart.
// Matching is exact, case included, and on failure the caller's value stays as it was. A new
// profile has to join this list as well as ProfileName.
bool ParseProfile(std::string_view name, Profile* profile) {
  for (Profile p : {Profile::kRealLike, Profile::kAdversarial}) {
    if (ProfileName(p) == name) {
      *profile = p;
      return true;
    }
  }
  return false;
}

// Spends exactly one draw whatever the list. Changing a list's length can still alter which
// entries later runs pick for the same seed.
std::string_view ProgramGenerator::Pick(const std::string_view* items, std::size_t count) {
  return items[random_.Below(count)];
}

// Writes the indent for the current depth: at depth 2 with a unit of 3 that is six blanks, or two
// tabs when tabs are on, where the unit plays no part. The depth must not be negative, since the
// cast would turn it into an enormous count.
void ProgramGenerator::StartLine(std::string& out) {
  if (tabs_) {
    out.append(static_cast<std::size_t>(depth_), '\t');
  } else {
    out.append(static_cast<std::size_t>(depth_ * indent_unit_), ' ');
  }
}

// Has to run before EndLine, as the comment belongs on the same line as the statement. The
// real-like profile adds one more often and from its own longer texts.
void ProgramGenerator::AppendTail(std::string& out) {
  if (profile_ == Profile::kRealLike) {
    if (random_.Chance(18)) {
      out += "   && ";
      out += Pick(kRealComments, Count(kRealComments));
    }
    return;
  }
  if (random_.Chance(8)) {
    out += "   && ";
    out += Pick(kComments, Count(kComments));
  }
}

void ProgramGenerator::EndLine(std::string& out) {
  // A few lines carry trailing blanks, as edited files do.
  if (random_.Chance(3)) out += "  ";
  // Readers of the text rely on this line end: the benchmark that cuts the text at CR LF does not
  // check whether the search found one, so the last line must be ended like the others.
  out += "\r\n";
}

// Five of the sixteen values (11 to 15) fall to the default, a plain sum or product; the other
// eleven each have a call form of their own. That is what crowds this profile with calls.
void ProgramGenerator::AppendExpression(std::string& out) {
  switch (random_.Below(16)) {
    case 0:
      out += "IIF(";
      out += Pick(kVariables, Count(kVariables));
      out += " > 0, ";
      out += Pick(kStrings, Count(kStrings));
      out += ", \"\")";
      break;
    case 1:
      out += "REPLICATE(\"\xC4\", ";
      out += std::to_string(10 + random_.Below(60));
      out += ")";
      break;
    case 2:
      out += "SPACE(";
      out += std::to_string(1 + random_.Below(30));
      out += ")";
      break;
    case 3:
      out += "STUFF(cLine, ";
      out += std::to_string(1 + random_.Below(20));
      out += ", 1, 'x')";
      break;
    case 4:
      out += "LASTKEY()";
      break;
    case 5:
      out += "TRIM(";
      out += Pick(kFields, Count(kFields));
      out += ") + \", \" + ";
      out += Pick(kFields, Count(kFields));
      break;
    case 6:
      out += "STR(";
      out += Pick(kVariables, Count(kVariables));
      out += ", 10, 2)";
      break;
    case 7:
      out += "SUBSTR(";
      out += Pick(kVariables, Count(kVariables));
      out += ", 1, ";
      out += std::to_string(1 + random_.Below(40));
      out += ")";
      break;
    case 8:
      out += "RECNO()";
      break;
    case 9:
      out += "DTOC(DATE())";
      break;
    case 10:
      out += "UPPER(LEFT(cname, 1)) + LOWER(SUBSTR(cname, 2))";
      break;
    default:
      out += Pick(kVariables, Count(kVariables));
      out += random_.Chance(50) ? " + " : " * ";
      out += std::to_string(random_.Below(1000));
      break;
  }
}

// Five of the nine values have a fixed form and the remaining four share the default comparison,
// so over half the conditions call a function.
void ProgramGenerator::AppendCondition(std::string& out) {
  switch (random_.Below(9)) {
    case 0:
      out += ".NOT. EOF()";
      break;
    case 1:
      out += "LASTKEY() = 27";
      break;
    case 2:
      out += "!eof() .AND. ";
      // The two fields are drawn separately, so they need not match: "name = mzip" is as possible
      // as "zip = mzip".
      out += Pick(kFields, Count(kFields));
      out += " = m";
      out += Pick(kFields, Count(kFields));
      break;
    case 3:
      out += ".NOT. BOF()";
      break;
    case 4:
      out += "UPPER(cAnswer) $ \"JY\"";
      break;
    default:
      out += Pick(kVariables, Count(kVariables));
      out += random_.Chance(50) ? " < " : " <> ";
      out += std::to_string(random_.Below(100));
      break;
  }
}

// Writes one statement with its indent, comment and line end. The thresholds are cumulative, so a
// branch's share is the distance from the one before: below 14 gives 14 in 100, below 18 another
// 4. They must stay in ascending order, and widening one branch narrows the next unless all later
// limits move too.
void ProgramGenerator::AppendSimpleStatement(std::string& out) {
  StartLine(out);
  const std::size_t pick = random_.Below(100);
  if (pick < 14) {
    out += random_.Chance(50) ? "@ " : "@";
    out += std::to_string(random_.Below(25));
    out += ",";
    out += std::to_string(random_.Below(80));
    if (random_.Chance(55)) {
      out += " SAY ";
      out += random_.Chance(50) ? Pick(kStrings, Count(kStrings))
                                : Pick(kVariables, Count(kVariables));
      if (random_.Chance(40)) {
        out += " PICTURE ";
        out += Pick(kPictures, Count(kPictures));
      }
    } else {
      out += random_.Chance(30) ? " get " : " GET ";
      out += Pick(kVariables, Count(kVariables));
      if (random_.Chance(70)) {
        out += random_.Chance(20) ? " picture " : " PICTURE ";
        out += Pick(kPictures, Count(kPictures));
      }
      if (random_.Chance(30))
        out += " VALID .NOT. EMPTY(m" + std::string(Pick(kFields, Count(kFields))) + ")";
    }
  } else if (pick < 18) {
    out += "@ ";
    out += std::to_string(random_.Below(20));
    out += ",";
    out += std::to_string(random_.Below(60));
    out += " SAY \"";
    // The second draw halves what the first leaves over, so the three box pieces come out about
    // equally often. They are drawn independently and do not form a whole box.
    out += random_.Chance(33) ? kTopBox : (random_.Chance(50) ? kSideBox : kBottomBox);
    out += "\"";
  } else if (pick < 30) {
    out += Pick(kVariables, Count(kVariables));
    out += " = ";
    AppendExpression(out);
  } else if (pick < 37) {
    out += random_.Chance(50) ? "? " : "?? ";
    AppendExpression(out);
  } else if (pick < 42) {
    out += "REPLACE ";
    out += Pick(kFields, Count(kFields));
    out += " WITH m";
    out += Pick(kFields, Count(kFields));
  } else if (pick < 46) {
    out += random_.Chance(70) ? "SKIP" : "skip -1";
  } else if (pick < 49) {
    out += "SET COLOR TO ";
    out += Pick(kColours, Count(kColours));
  } else if (pick < 52) {
    out += "USE ";
    // One index serves table, index and alias so that they fit together: t = 1 gives "USE invoice
    // INDEX custno ALIAS inv". Three separate picks would pair names at random.
    const std::size_t t = random_.Below(Count(kTables));
    out += kTables[t];
    if (random_.Chance(70)) {
      out += " INDEX ";
      out += kIndexes[t];
    }
    if (random_.Chance(60)) {
      out += " ALIAS ";
      out += kAliases[t];
    }
  } else if (pick < 55) {
    out += random_.Chance(50) ? "SELECT " : "select ";
    // Gives a work area from '1' to '9', as the draw runs from 0 to 8, or else an alias. Both arms
    // are made std::string because a conditional expression needs one common type.
    out += random_.Chance(50) ? std::string(1, static_cast<char>('1' + random_.Below(9)))
                              : std::string(Pick(kAliases, Count(kAliases)));
  } else if (pick < 57) {
    out += random_.Chance(80) ? "USE" : "use";
  } else if (pick < 59) {
    out += "STORE 0 TO ";
    out += Pick(kVariables, Count(kVariables));
  } else if (pick < 61) {
    out += "SEEK m";
    out += Pick(kFields, Count(kFields));
  } else if (pick < 63) {
    out += "GOTO ";
    out += random_.Chance(50) ? "TOP" : "nrec";
  } else if (pick < 65) {
    out += "DO ";
    out += Pick(kProcedureNames, Count(kProcedureNames));
    out += " WITH ";
    out += Pick(kVariables, Count(kVariables));
  } else if (pick < 67) {
    out += random_.Chance(50) ? "SAVE SCREEN" : "RESTORE SCREEN";
  } else if (pick < 69) {
    out += "READ";
  } else if (pick < 71) {
    out += "WAIT \"\" TO mkey";
  } else if (pick < 73) {
    out += "SET ";
    static constexpr std::string_view kSets[] = {
        "BELL OFF",         "CONSOLE ON",  "DELETED ON", "ESCAPE OFF",  "DEVICE TO PRINT",
        "DEVICE TO SCREEN", "MARGIN TO 5", "PRINT ON",   "SAFETY OFF",  "SCOREBOARD OFF",
        "EXACT ON",         "CONFIRM ON",  "TALK OFF",   "DATE BRITISH"};
    out += Pick(kSets, Count(kSets));
  } else if (pick < 74) {
    out += "RESTORE FROM vars ADDITIVE";
  } else if (pick < 75) {
    out += "SET RELATION TO ";
    out += random_.Chance(80) ? "custno INTO inv" : "";
  } else if (pick < 76) {
    out += "MENU TO mchoice";
  } else if (pick < 77) {
    out += "SET MESSAGE TO 24 CENTER";
  } else if (pick < 78) {
    out += random_.Chance(50) ? "PACK" : "ZAP";
  } else if (pick < 80) {
    out += "CLEAR";
    out += random_.Chance(30) ? " GETS" : "";
  } else if (pick < 81) {
    out += random_.Chance(50) ? "CLEAR ALL" : "CLEAR MEMORY";
  } else if (pick < 83) {
    // Here && stands inside a string and does not begin a comment, which a converter that merely
    // searches for the two characters would get wrong.
    out += "x = SUBSTR(cLine, AT(\"&&\", cLine) + 2)";
  } else if (pick < 85) {
    out += "APPEND BLANK";
  } else if (pick < 87) {
    out += "LOCATE FOR ";
    AppendCondition(out);
  } else if (pick < 90) {
    // A comment line inside a block, starting with * or NOTE.
    out += random_.Chance(80) ? "* " : "NOTE ";
    out += Pick(kComments, Count(kComments));
  } else if (pick < 93) {
    // An empty line; now and then one that holds only the indent's blanks.
    if (tabs_ || random_.Chance(80)) {
      // Takes back exactly what StartLine wrote: with depth 2 and a unit of 4, eight blanks. The
      // calculation must follow StartLine's, or the resize would leave part of the indent or eat
      // into the line before. With tabs on, the test stops early and no draw is spent.
      out.resize(out.size() - (tabs_ ? static_cast<std::size_t>(depth_)
                                     : static_cast<std::size_t>(depth_ * indent_unit_)));
    }
    out += "\r\n";
    // Returns past the shared ending, which would otherwise add a comment or trailing blanks to
    // the empty line and end it twice.
    return;
  } else if (pick < 95) {
    out += "mline = REPLICATE(\"=\", 78) + SPACE(2)";
  } else if (pick < 97) {
    // This branch and the next write several lines in one go. They end every line but the last
    // themselves and leave ENDIF or ENDDO to the shared ending below.
    out += "IF LASTKEY() = 27 .OR. EOF()";
    EndLine(out);
    StartLine(out);
    // The body is set in by three literal blanks instead of by raising the depth, so in a
    // procedure indented with tabs the line mixes tabs and blanks.
    out += "   RETURN";
    EndLine(out);
    StartLine(out);
    out += "ENDIF";
  } else {
    out += "DO WHILE INKEY() = 0";
    EndLine(out);
    StartLine(out);
    out += "ENDDO";
  }
  AppendTail(out);
  EndLine(out);
}

// Writes 2 to 8 statements, some of them nested structures. The depth argument bounds the
// recursion while the member depth sets the indent; both start at 1 and rise by the same steps.
// Nesting stops at depth 6, though a CASE body entered from depth 5 lands at 7, where just simple
// statements follow.
void ProgramGenerator::AppendBlock(std::string& out, int depth) {
  const std::size_t statements = 2 + random_.Below(7);
  for (std::size_t s = 0; s < statements; ++s) {
    if (depth < 6 && random_.Chance(18)) {
      // Two of the five values are loops, one with upper-case and one with lower-case keywords.
      // The value is kept so that the closing word matches the case of the opening one.
      const std::size_t kind = random_.Below(5);
      StartLine(out);
      if (kind == 0 || kind == 1) {
        out += kind == 0 ? "DO WHILE " : "do while ";
        AppendCondition(out);
        AppendTail(out);
        EndLine(out);
        ++depth_;
        AppendBlock(out, depth + 1);
        --depth_;
        StartLine(out);
        out += kind == 0 ? "ENDDO" : "enddo";
      } else if (kind == 2) {
        out += "DO CASE";
        EndLine(out);
        const std::size_t cases = 1 + random_.Below(4);
        for (std::size_t c = 0; c < cases; ++c) {
          ++depth_;
          StartLine(out);
          out += "CASE mchoice = ";
          out += std::to_string(c + 1);
          EndLine(out);
          ++depth_;
          AppendBlock(out, depth + 2);
          // Undoes both steps at once: CASE stands one level inside DO CASE and its body one
          // further. Leaving out either would push each later CASE, and ENDCASE, further to the
          // right.
          depth_ -= 2;
        }
        if (random_.Chance(50)) {
          ++depth_;
          StartLine(out);
          out += "OTHERWISE";
          EndLine(out);
          ++depth_;
          AppendBlock(out, depth + 2);
          depth_ -= 2;
        }
        StartLine(out);
        out += "ENDCASE";
      } else if (kind == 3) {
        out += "IF ";
        AppendCondition(out);
        EndLine(out);
        ++depth_;
        AppendBlock(out, depth + 1);
        --depth_;
        if (random_.Chance(40)) {
          StartLine(out);
          out += "ELSE";
          EndLine(out);
          ++depth_;
          AppendBlock(out, depth + 1);
          --depth_;
        }
        StartLine(out);
        out += "ENDIF";
      } else {
        out += "FOR i = 1 TO ";
        out += std::to_string(1 + random_.Below(50));
        EndLine(out);
        ++depth_;
        AppendBlock(out, depth + 1);
        --depth_;
        StartLine(out);
        out += random_.Chance(50) ? "NEXT" : "next i";
      }
      // Ends the closing word that each branch above has left open, so a new kind of structure
      // must stop after its closing word without a line end.
      AppendTail(out);
      EndLine(out);
    } else {
      AppendSimpleStatement(out);
    }
  }
}

void ProgramGenerator::AppendProcedure(std::string& out) {
  // Each procedure has its own indentation habit, as files of several
  // authors do.
  const std::size_t habit = random_.Below(10);
  tabs_ = habit == 0;
  // Habit 0 means tabs, 1 to 3 two blanks, 4 to 6 three and 7 to 9 four. The unit set for habit 0
  // is not used, because StartLine looks at the tab flag first.
  indent_unit_ = habit < 4 ? 2 : (habit < 7 ? 3 : 4);
  depth_ = 0;

  out += "*";
  out += kTopBox;
  out += "\r\n* ";
  out += Pick(kProcedureNames, Count(kProcedureNames));
  out += std::to_string(procedure_count_);
  out += ": ";
  out += Pick(kComments, Count(kComments));
  out += "\r\n*";
  out += kBottomBox;
  out += "\r\n";
  out += random_.Chance(70) ? "PROCEDURE " : "FUNCTION ";
  out += Pick(kProcedureNames, Count(kProcedureNames));
  // The counter moves on only here, so the header comment above and this declaration carry the
  // same number. Their words are drawn separately and may differ. The number keeps names distinct
  // within one generator; a new generator, as for each file of a tree, counts afresh.
  out += std::to_string(procedure_count_++);
  out += "\r\n";
  if (random_.Chance(50)) out += "PARAMETERS p1, p2\r\n";
  out += "PRIVATE mchoice, nrec, total\r\n";
  if (random_.Chance(25)) {
    out += "SET PROCEDURE TO ";
    out += Pick(kProcedureFiles, Count(kProcedureFiles));
    out += "\r\n";
  }
  depth_ = 1;
  AppendBlock(out, 1);
  // Drawn independently of SET PROCEDURE above, so either line can appear without the other.
  if (random_.Chance(25)) {
    StartLine(out);
    out += "CLOSE PROCEDURE\r\n";
  }
  if (random_.Chance(20)) {
    StartLine(out);
    out += "CLOSE DATABASES\r\n";
  }
  depth_ = 0;
  out += "RETURN\r\n\r\n";
}

// Six in ten start with a star and one blank, three with a star and two, and one with &&. The line
// end is left to the caller.
void ProgramGenerator::AppendRealComment(std::string& out) {
  const std::size_t how = random_.Below(10);
  out += how < 6 ? "* " : (how < 9 ? "*  " : "&& ");
  out += Pick(kRealComments, Count(kRealComments));
}

// Of 100 values, 40 give plain arithmetic, 30 a quiet call, 25 a lookalike, 2 SPACE and 3 IIF. The
// lookalikes are frequent on purpose: they cost the scan a closer look and then come out
// unchanged.
void ProgramGenerator::AppendRealExpression(std::string& out) {
  const std::size_t pick = random_.Below(100);
  if (pick < 40) {
    out += Pick(kRealVariables, Count(kRealVariables));
    out += random_.Chance(50) ? " + " : " * ";
    out += Pick(kRealFields, Count(kRealFields));
    if (random_.Chance(60)) {
      out += random_.Chance(50) ? " - " : " / ";
      out += std::to_string(1 + random_.Below(100));
    }
  } else if (pick < 70) {
    out += Pick(kQuietCalls, Count(kQuietCalls));
    out += Pick(kRealFields, Count(kRealFields));
    // Closes the parenthesis that every entry of kQuietCalls leaves open.
    out += ")";
    if (random_.Chance(40)) {
      out += " + ";
      out += Pick(kRealStrings, Count(kRealStrings));
    }
  } else if (pick < 95) {
    out += Pick(kLookalikeCalls, Count(kLookalikeCalls));
  } else if (pick < 97) {
    out += "SPACE(";
    out += std::to_string(1 + random_.Below(40));
    out += ")";
  } else {
    out += "IIF(mqty > 0, mprice, 0)";
  }
}

// EOF() takes 12 values of 100, LASTKEY() 4, the lookalikes 28 and plain comparisons the other 56.
void ProgramGenerator::AppendRealCondition(std::string& out) {
  const std::size_t pick = random_.Below(100);
  if (pick < 12) {
    out += ".NOT. EOF()";
  } else if (pick < 16) {
    out += "LASTKEY() = 27";
  } else if (pick < 44) {
    out += Pick(kLookalikeCalls, Count(kLookalikeCalls));
    out += random_.Chance(50) ? " > 0" : " .AND. mchoice <> 0";
  } else {
    out += Pick(kRealVariables, Count(kRealVariables));
    out += random_.Chance(50) ? " = " : " <> ";
    // The view points into a temporary string that lives until the end of this whole statement,
    // long enough for the append. Keeping the view in a variable and appending it on a later line
    // would read freed memory.
    out += random_.Chance(50) ? Pick(kRealFields, Count(kRealFields))
                              : std::string_view(std::to_string(random_.Below(10)));
  }
}

// Draws from 1000 instead of 100 so that rare statements can be weighted finely: SET COLOR gets 7
// values (872 to 878) and GOTO TOP 8. Empty lines take 150, comments 180 and assignments 190.
// These limits set the mix that line_mix measures, so check its figures after moving one.
void ProgramGenerator::AppendRealStatement(std::string& out) {
  StartLine(out);
  const std::size_t pick = random_.Below(1000);
  if (pick < 150) {
    // An empty line; now and then one that holds only the indent.
    if (tabs_ || random_.Chance(85)) {
      // Removes the indent by the same calculation as StartLine, as the other profile's statement
      // method does.
      out.resize(out.size() - (tabs_ ? static_cast<std::size_t>(depth_)
                                     : static_cast<std::size_t>(depth_ * indent_unit_)));
    }
    out += "\r\n";
    return;
  }
  if (pick < 330) {
    AppendRealComment(out);
  } else if (pick < 520) {
    out += Pick(kRealVariables, Count(kRealVariables));
    out += " = ";
    AppendRealExpression(out);
  } else if (pick < 620) {
    out += "@ ";
    out += std::to_string(random_.Below(25));
    out += ", ";
    out += std::to_string(random_.Below(80));
    if (random_.Chance(60)) {
      out += " SAY ";
      out += random_.Chance(60) ? Pick(kRealStrings, Count(kRealStrings))
                                : Pick(kRealVariables, Count(kRealVariables));
    } else {
      out += " GET ";
      out += Pick(kRealVariables, Count(kRealVariables));
      if (random_.Chance(12)) {
        out += " PICTURE ";
        out += Pick(kPictures, Count(kPictures));
      }
    }
  } else if (pick < 675) {
    out += random_.Chance(50) ? "? " : "?? ";
    AppendRealExpression(out);
  } else if (pick < 710) {
    out += "REPLACE ";
    out += Pick(kRealFields, Count(kRealFields));
    out += " WITH m";
    out += Pick(kRealFields, Count(kRealFields));
  } else if (pick < 765) {
    static constexpr std::string_view kPlain[] = {
        "SKIP",
        "APPEND BLANK",
        "READ",
        "CONTINUE",
        "RETURN",
        "CLEAR",
        "RELEASE ALL",
        "PRIVATE mname, mtotal, mcount",
        "PUBLIC gnUser",
        "DO Totals WITH mcustno",
        "SEEK mcustno",
        "LOCATE FOR custno = mcustno",
        "STORE 0 TO mtotal, mcount",
        "WAIT \"\" TO mkey",
        "INDEX ON custno TO custno",
        "COUNT TO mcount FOR balance > 0",
        "ACCEPT \"File name: \" TO cFile",
    };
    out += Pick(kPlain, Count(kPlain));
  } else if (pick < 845) {
    out += "SET ";
    out += Pick(kRealSets, Count(kRealSets));
  } else if (pick < 872) {
    // Words that hold IVE or PI without being a key.
    out += random_.Chance(50) ? "lActive = .T." : "mpieces = mpieces + 1";
  } else if (pick < 879) {
    out += "SET COLOR TO ";
    out += Pick(kColours, Count(kColours));
  } else if (pick < 893) {
    out += random_.Chance(50) ? "SELECT " : "USE ";
    out += Pick(kTables, Count(kTables));
  } else if (pick < 901) {
    out += "GOTO TOP";
  } else {
    // Branches the converter passes through.
    out += "IF ";
    // Writes a complete small IF of three lines, or five with ELSE, without calling the block
    // method. It therefore needs no depth limit and can still occur at the deepest level, where
    // blocks no longer nest.
    AppendRealCondition(out);
    AppendTail(out);
    EndLine(out);
    ++depth_;
    StartLine(out);
    out += Pick(kRealVariables, Count(kRealVariables));
    out += " = ";
    AppendRealExpression(out);
    EndLine(out);
    if (random_.Chance(35)) {
      // Steps out for ELSE and in again for its comment, so that the single decrement before ENDIF
      // is right with or without this part.
      --depth_;
      StartLine(out);
      out += "ELSE";
      EndLine(out);
      ++depth_;
      StartLine(out);
      AppendRealComment(out);
      EndLine(out);
    }
    --depth_;
    StartLine(out);
    out += "ENDIF";
  }
  AppendTail(out);
  EndLine(out);
}

// Works like AppendBlock but with longer runs (3 to 11 statements), rarer nesting and a limit of
// 5. Of ten structures four are loops, four IFs, one a DO CASE and one a FOR. A CASE body entered
// from depth 4 is the deepest, at 6.
void ProgramGenerator::AppendRealBlock(std::string& out, int depth) {
  const std::size_t statements = 3 + random_.Below(9);
  for (std::size_t s = 0; s < statements; ++s) {
    if (depth < 5 && random_.Chance(11)) {
      const std::size_t kind = random_.Below(10);
      StartLine(out);
      if (kind < 4) {
        out += "DO WHILE ";
        AppendRealCondition(out);
        EndLine(out);
        ++depth_;
        AppendRealBlock(out, depth + 1);
        --depth_;
        StartLine(out);
        out += "ENDDO";
      } else if (kind < 5) {
        out += "DO CASE";
        EndLine(out);
        // Two to five cases, numbered from 1 without gaps; this profile writes no OTHERWISE.
        const std::size_t cases = 2 + random_.Below(4);
        for (std::size_t c = 0; c < cases; ++c) {
          ++depth_;
          StartLine(out);
          out += "CASE mchoice = ";
          out += std::to_string(c + 1);
          EndLine(out);
          ++depth_;
          AppendRealBlock(out, depth + 2);
          depth_ -= 2;
        }
        StartLine(out);
        out += "ENDCASE";
      } else if (kind < 6) {
        out += "FOR nLineNo = 1 TO ";
        out += std::to_string(1 + random_.Below(60));
        EndLine(out);
        ++depth_;
        AppendRealBlock(out, depth + 1);
        --depth_;
        StartLine(out);
        out += "NEXT";
      } else {
        out += "IF ";
        AppendRealCondition(out);
        EndLine(out);
        ++depth_;
        AppendRealBlock(out, depth + 1);
        --depth_;
        if (random_.Chance(40)) {
          StartLine(out);
          out += "ELSE";
          EndLine(out);
          ++depth_;
          AppendRealBlock(out, depth + 1);
          --depth_;
        }
        StartLine(out);
        out += "ENDIF";
      }
      AppendTail(out);
      EndLine(out);
    } else {
      AppendRealStatement(out);
    }
  }
}

void ProgramGenerator::AppendRealProcedure(std::string& out) {
  const std::size_t habit = random_.Below(10);
  // Habits 0 to 2 use tabs, 3 to 5 three blanks and 6 to 9 four, so tabs are three times as common
  // as in the other profile.
  tabs_ = habit < 3;
  indent_unit_ = habit < 6 ? 3 : 4;
  depth_ = 0;
  out += "*****************************************************************\r\n* ";
  out += Pick(kProcedureNames, Count(kProcedureNames));
  out += std::to_string(procedure_count_);
  out += ": ";
  out += Pick(kRealComments, Count(kRealComments));
  out += "\r\n*****************************************************************\r\n";
  out += random_.Chance(70) ? "PROCEDURE " : "FUNCTION ";
  out += Pick(kProcedureNames, Count(kProcedureNames));
  out += std::to_string(procedure_count_++);
  out += "\r\n";
  if (random_.Chance(50)) out += "PARAMETERS pcustno, pmode\r\n";
  out += "PRIVATE mchoice, mtotal, mcount\r\n\r\n";
  depth_ = 1;
  AppendRealBlock(out, 1);
  depth_ = 0;
  out += "RETURN\r\n\r\n";
}

// Adds whole procedures until at least min_bytes are there, so the result usually overshoots by
// part of a procedure; zero adds nothing. Bytes already in the string are not counted. The
// generator carries on where the last call stopped, so a file written in chunks, with the returned
// counts added up, holds the same bytes as one made by a single call.
std::size_t ProgramGenerator::AppendLines(std::string& out, std::size_t min_bytes) {
  const std::size_t start = out.size();
  while (out.size() - start < min_bytes) {
    if (profile_ == Profile::kRealLike) {
      AppendRealProcedure(out);
    } else {
      AppendProcedure(out);
    }
  }
  return out.size() - start;
}

std::string OrdinaryText(std::uint64_t seed, std::size_t size, Profile profile) {
  ProgramGenerator generator(seed, profile);
  std::string text;
  // The slack leaves room for the overshoot of the last procedure. It only spares a reallocation;
  // a longer procedure still fits, as the string grows.
  text.reserve(size + 4096);
  generator.AppendLines(text, size);
  return text;
}

// The one place that holds the spellings: ParseSlowLine and the table linear_cost prints both go
// through it. The switch has no default, which lets a compiler warn when a new kind is missing.
std::string_view SlowLineName(SlowLine kind) {
  switch (kind) {
    case SlowLine::kLeadingBlanks:
      return "blanks";
    case SlowLine::kPictureNines:
      return "picture9";
    case SlowLine::kPictureBangs:
      return "picture!";
    case SlowLine::kPictureDecimal:
      return "picture9.9";
    case SlowLine::kReplicateCommas:
      return "replicate";
    case SlowLine::kColourLetters:
      return "colour";
  }
  return "";
}

// Searches kSlowLines, so a kind missing from that list can be neither asked for by name nor
// measured by linear_cost. An unknown name leaves the caller's value alone.
bool ParseSlowLine(std::string_view name, SlowLine* kind) {
  for (SlowLine k : kSlowLines) {
    if (SlowLineName(k) == name) {
      *kind = k;
      return true;
    }
  }
  return false;
}

// Builds one line without a line end, which the callers add. Its length follows size as long as
// size exceeds the fixed text of the kind; below that the fixed text still stands and the line is
// longer than asked. The seed matters for the colour line alone.
std::string MakeSlowLine(SlowLine kind, std::size_t size, std::uint64_t seed) {
  Random random(seed);
  std::string line;
  line.reserve(size + 64);
  // Pads the line so that `tail` more bytes bring it to size. The test comes first because the
  // lengths are unsigned: with too small a size the subtraction would wrap to a huge count,
  // whereas here nothing is added.
  auto fill_to = [&](char c, std::size_t tail) {
    if (line.size() + tail < size) line.append(size - line.size() - tail, c);
  };
  switch (kind) {
    case SlowLine::kLeadingBlanks: {
      constexpr std::string_view kStatement = "@ 1,1 GET x PICTURE '999.99' VALID x > 0";
      // Reserves room for the statement, which is 40 bytes long: a size of 100 gives 60 blanks in
      // front of it.
      fill_to(' ', kStatement.size());
      line += kStatement;
      break;
    }
    case SlowLine::kPictureNines:
      line = "@ 1,1 GET x PICTURE '";
      fill_to('9', 1);
      line += "'";
      break;
    case SlowLine::kPictureBangs:
      line = "@ 1,1 GET x PICTURE \"";
      fill_to('!', 1);
      line += "\"";
      break;
    case SlowLine::kPictureDecimal: {
      line = "@ 1,1 GET x PICTURE '";
      // Places the point near the middle of the digits. The opening is 21 bytes, so for a size of
      // 101 half is 61: the first fill adds 40 nines and stops at 61, the point makes 62, and the
      // second adds 38, leaving one byte for the quote.
      const std::size_t half = line.size() + (size - line.size()) / 2;
      fill_to('9', size - half);
      line += '.';
      fill_to('9', 1);
      line += "'";
      break;
    }
    case SlowLine::kReplicateCommas:
      line = "? REPLICATE('-'";
      fill_to(',', 5);
      line += " 10)";
      break;
    case SlowLine::kColourLetters: {
      line = "SET COLOR TO ";
      // The letters include neither a slash nor a comma, so the slash put in afterwards is the
      // only separator and both parts stay long. Random letters keep the line from being one
      // repeated character.
      constexpr std::string_view kLetters = "BGRWNXIU+";
      while (line.size() < size) line += kLetters[random.Below(kLetters.size())];
      // One slash at the middle, so that both colour parts are long.
      line[line.size() / 2] = '/';
      break;
    }
  }
  return line;
}

// Reads decimal digits with an optional K, M or G in either case, in powers of 1024: "8M" gives
// 8388608. Signs, blanks, fractions and a second suffix are refused, and the caller's value is
// written only on success.
bool ParseSize(std::string_view text, std::size_t* size) {
  if (text.empty()) return false;
  std::size_t multiplier = 1;
  const char last = text.back();
  if (last == 'K' || last == 'k') multiplier = 1024;
  if (last == 'M' || last == 'm') multiplier = 1024 * 1024;
  if (last == 'G' || last == 'g') multiplier = 1024ull * 1024 * 1024;
  if (multiplier != 1) text.remove_suffix(1);
  // Catches a suffix with no digits, such as "K": it is empty once the letter is cut off, and the
  // loop below would accept it as zero.
  if (text.empty()) return false;
  std::size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  *size = n * multiplier;
  return true;
}

}  // namespace prg2zarvo::bench
