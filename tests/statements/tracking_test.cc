/*
 * Checks what the converter remembers from one line to the next, so that a later CLOSE PROCEDURE
 * or bare USE can name what it closes. Opening lines fill three texts in the converter's state,
 * and closing lines use them and set them back to a single blank. Because of this the order of the
 * source lines matters, and a sequence runs through one converter from start to end. Another test
 * checks the reported origins of the last line in such a sequence.
 */
#include "statements/tracking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/converter.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::CollectingSink;

// One source line, the lines written for it, and the three texts after it.
struct Step {
  // Steps are not independent: the result of one depends on the steps before it in the same
  // sequence.
  const char* source;  // with its indent
  std::vector<std::string> written;
  // The whole SET PROCEDURE TO statement without its indent, in source case and with its comment,
  // or a single blank when none is remembered.
  const char* procedure_statement;
  // The statement or clause that names the open table. An ALIAS clause wins and is kept from the
  // word ALIAS on; otherwise a USE is cut ahead of INDEX, so "USE cust INDEX ci" leaves "USE cust
  // " with its blank.
  const char* table_statement;
  // The word to take off the front of table_statement to get the name: "ALIAS c" without ALIAS
  // leaves " c", written as "CLOSE TABLE c". It is a single blank when no usable name is known,
  // even if table_statement holds "SELECT 2".
  const char* table_keyword;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// Both the sink and the converter live for one sequence, so state carries over between its steps
// but not into the next sequence.
void RunSequences(const std::vector<Sequence>& sequences) {
  for (const Sequence& sequence : sequences) {
    CollectingSink sink;
    Converter converter(sink);
    for (const Step& step : sequence.steps) {
      SCOPED_TRACE(std::string(sequence.name) + ", source: «" + step.source + "»");
      converter.ConvertLine(step.source);
      // Taking the lines also clears the sink, which limits the comparison to what this step
      // wrote.
      EXPECT_EQ(sink.TakeLines(), step.written);
      EXPECT_EQ(converter.state().procedure_statement, step.procedure_statement);
      EXPECT_EQ(converter.state().table_statement, step.table_statement);
      EXPECT_EQ(converter.state().table_keyword, step.table_keyword);
    }
  }
}

// Expected without an indent. Cases with an indented source put the blanks in front through
// std::string, since two character arrays cannot be joined with "+".
const char kUnloadWarning[] = "*!!! Zarvo Requires Alias to UNLOAD <procedure_name>";
const char kCloseWarning[] = "*!!! Zarvo Requires Alias TO CLOSE TABLE";

// Only one procedure file is remembered, so a second SET PROCEDURE TO replaces the first, and
// after one CLOSE PROCEDURE the next finds nothing and gives the warning. UNLOAD takes its indent
// from the closing line but its name and comment from the opening one. The key ends in a blank:
// "SET PROCEDURE TO" alone leaves the state as it was, while the same text with a trailing blank
// is remembered with an empty name.
TEST(Tracking, ProcedureFiles) {
  RunSequences({
      {"open and close twice",
       {{"SET PROCEDURE TO procs", {"LOAD procs"}, "SET PROCEDURE TO procs", " ", " "},
        {"CLOSE PROCEDURE", {"UNLOAD procs"}, " ", " ", " "},
        {"CLOSE PROCEDURE", {kUnloadWarning, "* UNLOAD ???"}, " ", " ", " "}}},
      {"case, comment and indents kept",
       {{"   set procedure to Procs && lib",
         {"   LOAD Procs && lib"},
         "set procedure to Procs && lib",
         " ",
         " "},
        {"      close procedure && done", {"      UNLOAD Procs && lib"}, " ", " ", " "}}},
      {"closed before any was opened",
       {{"    CLOSE PROCEDURE",
         {"    " + std::string(kUnloadWarning), "    * UNLOAD ???"},
         " ",
         " ",
         " "}}},
      {"the second of two is closed",
       {{"SET PROCEDURE TO one", {"LOAD one"}, "SET PROCEDURE TO one", " ", " "},
        {"SET PROCEDURE TO two  ", {"LOAD two  "}, "SET PROCEDURE TO two  ", " ", " "},
        {"CLOSE PROCEDURE", {"UNLOAD two  "}, " ", " ", " "},
        {"CLOSE PROCEDURE", {kUnloadWarning, "* UNLOAD ???"}, " ", " ", " "}}},
      {"SET PROCEDURE TO without a name is not remembered",
       {{"SET PROCEDURE TO one", {"LOAD one"}, "SET PROCEDURE TO one", " ", " "},
        {"SET PROCEDURE TO", {"SET PROCEDURE TO"}, "SET PROCEDURE TO one", " ", " "},
        {"SET PROCEDURE TO ", {"LOAD "}, "SET PROCEDURE TO ", " ", " "},
        {"CLOSE PROCEDURE", {"UNLOAD "}, " ", " ", " "}}},
  });
}

// A bare USE closes the table and clears both table texts, also when it can only write the
// warning. A one-character SELECT operand leaves the keyword blank, so USE after "SELECT 2" has no
// name, whereas "SELECT 10" gives "CLOSE TABLE 10". The bare form must be upper case; "use" counts
// as opening a table with an empty name. The keyword is cut by its length alone: "selected = .T."
// loses SELECT and leaves "CLOSE TABLEed = .T.".
TEST(Tracking, Tables) {
  RunSequences({
      {"INDEX clause",
       {{"USE cust INDEX ci", {"USE cust INDEX ci"}, " ", "USE cust ", "USE"},
        {"USE", {"CLOSE TABLE cust "}, " ", " ", " "}}},
      {"ALIAS clause",
       {{"USE cust ALIAS c", {"USE cust ALIAS c"}, " ", "ALIAS c", "ALIAS"},
        {"USE", {"CLOSE TABLE c"}, " ", " ", " "}}},
      {"INDEX then ALIAS",
       {{"USE cust INDEX ci ALIAS c", {"USE cust INDEX ci ALIAS c"}, " ", "ALIAS c", "ALIAS"},
        {"USE", {"CLOSE TABLE c"}, " ", " ", " "}}},
      {"ALIAS then INDEX",
       {{"USE cust ALIAS c INDEX ci",
         {"USE cust ALIAS c INDEX ci"},
         " ",
         "ALIAS c INDEX ci",
         "ALIAS"},
        {"USE", {"CLOSE TABLE c INDEX ci"}, " ", " ", " "}}},
      {"work area by number",
       {{"SELECT 2", {"*!!! SELECT 2 -  Needs Alias"}, " ", "SELECT 2", " "},
        {"USE", {kCloseWarning, "* CLOSE TABLE ???"}, " ", " ", " "}}},
      {"work area then table",
       {{"SELECT 2", {"*!!! SELECT 2 -  Needs Alias"}, " ", "SELECT 2", " "},
        {"USE cust", {"USE cust"}, " ", "USE cust", "USE"},
        {"USE", {"CLOSE TABLE cust"}, " ", " ", " "}}},
      {"work area by name",
       {{"SELECT cust", {"SELECT cust"}, " ", "SELECT cust", "SELECT"},
        {"USE", {"CLOSE TABLE cust"}, " ", " ", " "}}},
      {"table left open", {{"USE cust", {"USE cust"}, " ", "USE cust", "USE"}}},
      {"bare USE first, indented",
       {{"    USE",
         {"    " + std::string(kCloseWarning), "    * CLOSE TABLE ???"},
         " ",
         " ",
         " "}}},
      {"one-character operands",
       {{"SELECT B", {"*!!! SELECT B -  Needs Alias"}, " ", "SELECT B", " "},
        {"SELECT 2   ", {"*!!! SELECT 2    -  Needs Alias"}, " ", "SELECT 2", " "},
        {"SELECT 10", {"SELECT 10"}, " ", "SELECT 10", "SELECT"},
        {"USE", {"CLOSE TABLE 10"}, " ", " ", " "}}},
      {"SELECT alone",
       {{"SELECT", {"SELECT"}, " ", "SELECT", "SELECT"},
        {"USE  ", {"CLOSE TABLE"}, " ", " ", " "}}},
      {"source case kept",
       {{"  Select Cust  ", {"  Select Cust  "}, " ", "Select Cust", "SELECT"},
        {"  USE", {"  CLOSE TABLE Cust"}, " ", " ", " "}}},
      {"lower-case bare use opens",
       {{"use", {"use"}, " ", "USE ", "USE"}, {"USE", {"CLOSE TABLE "}, " ", " ", " "}}},
      {"ALIAS inside a word",
       {{"USE aliases", {"USE aliases"}, " ", "ALIAS ", "ALIAS"},
        {"USE", {"CLOSE TABLE "}, " ", " ", " "}}},
      {"keywords at the start of longer words",
       {{"selected = .T.", {"selected = .T."}, " ", "selected = .T.", "SELECT"},
        {"USE", {"CLOSE TABLEed = .T."}, " ", " ", " "},
        {"user = 1", {"user = 1"}, " ", "USE ", "USE"}}},
      {"procedure and table are apart",
       {{"SET PROCEDURE TO p", {"LOAD p"}, "SET PROCEDURE TO p", " ", " "},
        {"USE t", {"USE t"}, "SET PROCEDURE TO p", "USE t", "USE"},
        {"CLOSE PROCEDURE", {"UNLOAD p"}, " ", "USE t", "USE"},
        {"USE", {"CLOSE TABLE t"}, " ", " ", " "}}},
  });
}

// The same closing line is reported as a statement when a name is remembered, and otherwise as a
// warning ahead followed by a placeholder as the output.
TEST(Tracking, Origins) {
  struct Case {
    // Converted in order by one converter. It must not be empty, as the trace below reads its last
    // element.
    std::vector<const char*> sources;
    std::vector<std::string> origins;  // of the lines written for the last source
  };
  const Case cases[] = {
      {{"CLOSE PROCEDURE"},
       {"«CLOSE PROCEDURE» warning unload-name ahead",
        "«CLOSE PROCEDURE» placeholder unload-name output"}},
      {{"SET PROCEDURE TO p", "CLOSE PROCEDURE"}, {"«CLOSE PROCEDURE» statement output"}},
      {{"SET PROCEDURE TO p"}, {"«SET PROCEDURE TO » statement output"}},
      {{"SELECT 2"}, {"«SELECT (one character)» warning select-alias output"}},
      {{"SELECT cust"}, {"«SELECT» statement output"}},
      {{"USE"},
       {"«USE (whole line)» warning close-table-alias ahead",
        "«USE (whole line)» placeholder close-table-alias output"}},
      {{"SELECT 2", "USE"},
       {"«USE (whole line)» warning close-table-alias ahead",
        "«USE (whole line)» placeholder close-table-alias output"}},
      {{"USE cust", "USE"}, {"«USE (whole line)» statement output"}},
      {{"USE cust"}, {"«USE» statement output"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("last source: «") + c.sources.back() + "»");
    CollectingSink sink;
    Converter converter(sink);
    for (const char* source : c.sources) {
      // Drops what the earlier sources wrote, so that only the origins of the last one are left
      // for the comparison after the loop.
      sink.TakeOrigins();
      converter.ConvertLine(source);
    }
    EXPECT_EQ(sink.TakeOrigins(), c.origins);
  }
}

}  // namespace
}  // namespace prg2zarvo
