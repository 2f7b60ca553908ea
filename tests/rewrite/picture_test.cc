#include "rewrite/picture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/output_sink.h"
#include "support/sinks.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

constexpr const char* kFunctions = "*!!! You Need To Translate Picture Functions Manually";
constexpr const char* kLogicals = "*!!! Zarvo Can Use An Option Expression For Logicals";
constexpr const char* kYesNo = "*!!! Zarvo Can Use A Yes/No Option Expression For Logicals";

using test_support::CollectingSink;

// Checks that `sink` holds exactly the warning line `warning` (none when
// null) with `blank_count` blanks, reported as the PICTURE stage's `rule`.
void ExpectWarning(const CollectingSink& sink, const char* warning, std::size_t blank_count,
                   Rule rule) {
  if (warning == nullptr) {
    EXPECT_TRUE(sink.written().empty()) << sink.written().front().text;
    return;
  }
  ASSERT_EQ(sink.written().size(), 1u);
  const CollectingSink::WrittenLine& line = sink.written().front();
  EXPECT_EQ(line.text, warning);
  EXPECT_EQ(line.blank_count, blank_count);
  EXPECT_EQ(line.origin.producer, LineProducer::kPicture);
  EXPECT_EQ(line.origin.row, StatementRow::kNone);
  EXPECT_EQ(line.origin.kind, LineKind::kWarning);
  EXPECT_EQ(line.origin.rule, rule);
  EXPECT_FALSE(line.origin.is_output_statement);
}

struct TemplateCase {
  const char* picture;
  const char* from_keyword;  // the rebuilt line from the keyword on
  const char* warning;       // null: no warning line
  Rule rule;
};

TEST(TranslatePicture, TemplateTable) {
  const TemplateCase cases[] = {
      {"999.99", "PICTURE '3.2' VALID amount > 0", nullptr, Rule::kNone},
      {"99999.9", "PICTURE '5.1' VALID amount > 0", nullptr, Rule::kNone},
      {"99,999.99", "PICTURE '5.2' OPTION ',+' VALID amount > 0", nullptr, Rule::kNone},
      {"$999.99", "PICTURE '3.2' OPTION 'f$' VALID amount > 0", nullptr, Rule::kNone},
      {"$9,999.99", "PICTURE '4.2' OPTION 'f$,+' VALID amount > 0", nullptr, Rule::kNone},
      {"*9,999.99", "PICTURE '4.2' OPTION 'f*,+' VALID amount > 0", nullptr, Rule::kNone},
      {"$*999.99", "PICTURE '3.2' OPTION 'f$' VALID amount > 0", nullptr, Rule::kNone},
      {".99", "PICTURE '0.2' VALID amount > 0", nullptr, Rule::kNone},
      {"-999.99", "PICTURE '0.3' VALID amount > 0", nullptr, Rule::kNone},
      {"999.99-", "PICTURE '3.2' VALID amount > 0", nullptr, Rule::kNone},
      {"9999", "PICTURE '4' VALID amount > 0", nullptr, Rule::kNone},
      {"9", "PICTURE '1' VALID amount > 0", nullptr, Rule::kNone},
      {"9,999", "PICTURE '4' OPTION ',+' VALID amount > 0", nullptr, Rule::kNone},
      {"$9999", "PICTURE '4' OPTION 'f$' VALID amount > 0", nullptr, Rule::kNone},
      {"99-99", "PICTURE 'dd-dd' VALID amount > 0", nullptr, Rule::kNone},
      {"(999)999-9999", "PICTURE '(ddd)ddd-dddd' VALID amount > 0", nullptr, Rule::kNone},
      {"99/99/99", "PICTURE '0m/0d/yy' VALID amount > 0", nullptr, Rule::kNone},
      {"99/99/9999", "PICTURE 'dd/dd/dddd' VALID amount > 0", nullptr, Rule::kNone},
      {"!!!", "PICTURE '3u' VALID amount > 0", nullptr, Rule::kNone},
      {"!!!!!!!!!!!!", "PICTURE '12u' VALID amount > 0", nullptr, Rule::kNone},
      {"XXXX", "PICTURE '4x' VALID amount > 0", nullptr, Rule::kNone},
      {"AAA", "PICTURE '3(ul)' VALID amount > 0", nullptr, Rule::kNone},
      {"NNN", "PICTURE '3(uld)' VALID amount > 0", nullptr, Rule::kNone},
      {"X9!", "PICTURE 'xdu' VALID amount > 0", nullptr, Rule::kNone},
      {"!XXX", "PICTURE 'uxxx' VALID amount > 0", nullptr, Rule::kNone},
      {"ANX!", "PICTURE '(ul)(uld)xu' VALID amount > 0", nullptr, Rule::kNone},
      {"AAAA9", "PICTURE '(ul)(ul)(ul)(ul)d' VALID amount > 0", nullptr, Rule::kNone},
      {"aaa", "PICTURE 'aaa' VALID amount > 0", nullptr, Rule::kNone},
      {"l", "PICTURE 'l' VALID amount > 0", nullptr, Rule::kNone},
      {"###", "PICTURE '###' VALID amount > 0", nullptr, Rule::kNone},
      {"$$$", "PICTURE '$$$' VALID amount > 0", nullptr, Rule::kNone},
      {"@!", "PICTURE '@!' VALID amount > 0", kFunctions, Rule::kPictureFunction},
      {"@L", "PICTURE '@L' VALID amount > 0", kFunctions, Rule::kPictureFunction},
      {"L", "PICTURE 'u' OPTION 't\"Yes\"f\"No\"' VALID amount > 0", kLogicals,
       Rule::kPictureLogical},
      {"LY", "PICTURE 'u' OPTION 't\"Yes\"f\"No\"' VALID amount > 0", kLogicals,
       Rule::kPictureLogical},
      {"Y", "PICTURE 'u' OPTION 't\"Yes\"f\"No\"' VALID amount > 0", kYesNo, Rule::kPictureYesNo},
      {"YN", "PICTURE 'u' OPTION 't\"Yes\"f\"No\"' VALID amount > 0", kYesNo, Rule::kPictureYesNo},
      // Lower-case letters are not template characters; "y" is not "Y".
      {"yn", "PICTURE 'yn' VALID amount > 0", nullptr, Rule::kNone},
      // Without a 9 the symbols are not removed, and without a "." a numeric
      // template takes the letter form.
      {"*,!", "PICTURE '*,u' VALID amount > 0", nullptr, Rule::kNone},
      {"99/99/99x", "PICTURE 'dd/dd/ddx' VALID amount > 0", nullptr, Rule::kNone},
      {"", "PICTURE '' VALID amount > 0", nullptr, Rule::kNone},
  };
  const std::string lead = "@ 5,10 GET amount ";
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.picture);
    std::string line = lead + "PICTURE '" + c.picture + "' VALID amount > 0";
    CollectingSink sink;
    const PictureResult result = TranslatePicture(line, sink);
    EXPECT_EQ(line, lead + c.from_keyword);
    EXPECT_EQ(result.column, lead.size() + 1);
    EXPECT_FALSE(result.unsplit);
    ExpectWarning(sink, c.warning, 0, c.rule);
  }
}

struct LineCase {
  const char* line;
  const char* expected;           // null: the line is left as it is
  std::size_t column;             // of the first keyword; 0: the line holds none
  const char* warning = nullptr;  // null: no warning line
  std::size_t blank_count = 0;
  Rule rule = Rule::kNone;
  bool unsplit = false;
};

TEST(TranslatePicture, LineTable) {
  const LineCase cases[] = {
      // A blank inside the template ends it; the character ahead of the blank
      // is taken for the closing delimiter.
      {"@ 5,10 GET amount PICTURE '@R 999-999' VALID amount > 0",
       "@ 5,10 GET amount PICTURE '@' 999-999' VALID amount > 0", 19, kFunctions, 0,
       Rule::kPictureFunction},
      {"@ 1,1 SAY x picture '999'", "@ 1,1 SAY x PICTURE '3' ", 13},
      {"@ 1,1 GET x PICTURE  '999'  VALID", "@ 1,1 GET x PICTURE '3'  VALID", 13},
      {"@ 1,1 GET x PICTURE [999]", "@ 1,1 GET x PICTURE '3' ", 13},
      {"@ 1,1 GET x PICTURE \"!!!\"", "@ 1,1 GET x PICTURE '3u' ", 13},
      // Only the first clause is split, and the column is the first keyword's.
      {"@ 1,1 SAY a PICTURE '999' GET b PICTURE '!!!'",
       "@ 1,1 SAY a PICTURE '3' GET b PICTURE '!!!'", 13},
      {"@ 1,1 SAY x PICTURE '9' GET y PICTURE '9'", "@ 1,1 SAY x PICTURE '1' GET y PICTURE '9'",
       13},
      {"PICTURE '9'", "PICTURE '1' ", 1},
      // The keyword anywhere, in any case, also inside a word.
      {"* set the PICTURE here", "* set the PICTURE 'er' ", 11},
      {"@ 1,1 GET x PICTURE ''", "@ 1,1 GET x PICTURE '' ", 13},
      {"@ 1,1 SAY PICTUREST", "@ 1,1 SAY PICTURE '' ", 11},
      {"    @ 5,10 GET ok PICTURE 'L'", "    @ 5,10 GET ok PICTURE 'u' OPTION 't\"Yes\"f\"No\"' ",
       19, kLogicals, 4, Rule::kPictureLogical},
      {"    @ 5,10 GET ok picture 'L'", "    @ 5,10 GET ok PICTURE 'u' OPTION 't\"Yes\"f\"No\"' ",
       19, kLogicals, 4, Rule::kPictureLogical},
      {"  @ 5,10 GET ok Picture 'Y' VALID ok",
       "  @ 5,10 GET ok PICTURE 'u' OPTION 't\"Yes\"f\"No\"' VALID ok", 17, kYesNo, 2,
       Rule::kPictureYesNo},
      {"   @ 5,10 SAY d PICTURE '@D'", "   @ 5,10 SAY d PICTURE '@D' ", 17, kFunctions, 3,
       Rule::kPictureFunction},
      // A tab is no blank: it neither counts towards the blank count nor ends
      // the template.
      {"\t @ 1,1 SAY x PICTURE '9\t9'", "\t @ 1,1 SAY x PICTURE 'd\td' ", 15},
      {" \t@ 1,1 SAY x PICTURE '@9'", " \t@ 1,1 SAY x PICTURE '@9' ", 15, kFunctions, 1,
       Rule::kPictureFunction},
      // No keyword: the line is left alone.
      {"", nullptr, 0},
      {"@ 1,1 SAY x", nullptr, 0},
      {"@ 1,1 SAY x PICTUR '9'", nullptr, 0},
      {"PIC TURE '9'", nullptr, 0},
      {"pictur", nullptr, 0},
      // No template stands between the opening delimiter and the first blank:
      // the line is kept as it is, without a warning line, and reported as
      // unsplit.
      {"@ 1,1 GET x PICTURE", nullptr, 13, nullptr, 0, Rule::kNone, true},
      {"@ 1,1 GET x PICTURE   ", nullptr, 13, nullptr, 0, Rule::kNone, true},
      {"@ 1,1 GET x PICTURE '", nullptr, 13, nullptr, 0, Rule::kNone, true},
      {"@ 1,1 GET x PICTURE   '", nullptr, 13, nullptr, 0, Rule::kNone, true},
      {"@ 1,1 GET x PICTURE '  ", nullptr, 13, nullptr, 0, Rule::kNone, true},
      {"@ 1,1 GET x PICTURE ' 999'", nullptr, 13, nullptr, 0, Rule::kNone, true},
      {"@ 1,1 GET x PICTURE ' @L' VALID", nullptr, 13, nullptr, 0, Rule::kNone, true},
      {"SETPICTURES", nullptr, 4, nullptr, 0, Rule::kNone, true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    CollectingSink sink;
    const PictureResult result = TranslatePicture(line, sink);
    EXPECT_EQ(line, c.expected != nullptr ? c.expected : c.line);
    EXPECT_EQ(result.column, c.column);
    EXPECT_EQ(result.unsplit, c.unsplit);
    ExpectWarning(sink, c.warning, c.blank_count, c.rule);
  }
}

// The keyword is looked for from one P to the next, several characters at a
// time; the plain search of the upper-cased line must find the same one.
TEST(TranslatePicture, FindsTheKeywordWherePlainSearchDoes) {
  const std::vector<std::string> pieces = {"PICTURE", "picture", "PiCtUrE", "PICTUR",         "P",
                                           "p",       "ICTURE",  "PP",      "PICTUREPICTURE", " ",
                                           "'9'",     "x",       "\x50\x80"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> piece_count(0, 8);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int n = 0; n < 20000; ++n) {
    std::string line;
    for (std::size_t k = piece_count(random); k > 0; --k) line += pieces[pick(random)];
    const std::size_t expected = Find(Upper(line), "PICTURE");
    std::string translated = line;
    CollectingSink sink;
    ASSERT_EQ(TranslatePicture(translated, sink).column, expected) << "line: " << line;
  }
}

// How a template is rewritten, each test on it a search of what it holds at
// that step: the plain form of the rewriting, which looks for the
// characters it needs once.
struct PlainClause {
  std::string translated;
  std::string option = " ";
  const char* warning = nullptr;
};

bool PlainContains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

void PlainRemoveSymbols(std::string& picture, std::string& option) {
  if (PlainContains(picture, '*')) picture = DeleteEvery(picture, '*'), option = "f*";
  if (PlainContains(picture, '$')) picture = DeleteEvery(picture, '$'), option = "f$";
  if (PlainContains(picture, ',')) {
    picture = DeleteEvery(picture, ',');
    option = std::string(Trim(option + ",+"));
  }
}

PlainClause PlainTemplate(std::string picture) {
  PlainClause clause;
  if (PlainContains(picture, '@')) {
    clause.warning = kFunctions;
    clause.translated = picture;
  } else if (picture == "99/99/99") {
    clause.translated = "0m/0d/yy";
  } else if (PlainContains(picture, 'L') || PlainContains(picture, 'Y')) {
    clause.warning = PlainContains(picture, 'L') ? kLogicals : kYesNo;
    clause.translated = "u";
    clause.option = "t\"Yes\"f\"No\"";
  } else if (PlainContains(picture, '9') && PlainContains(picture, '.')) {
    PlainRemoveSymbols(picture, clause.option);
    std::size_t i = 0;
    while (i < picture.size() && picture[i] == '9') ++i;
    clause.translated = std::to_string(i) + ".";
    if (i < picture.size()) ++i;
    std::size_t decimals = 0;
    while (i < picture.size() && picture[i] == '9') ++i, ++decimals;
    clause.translated += std::to_string(decimals);
  } else {
    if (PlainContains(picture, '9')) {
      PlainRemoveSymbols(picture, clause.option);
      picture = ReplaceEach(picture, '9', "d");
    }
    if (PlainContains(picture, '!')) picture = ReplaceEach(picture, '!', "u");
    if (PlainContains(picture, 'A')) picture = ReplaceEach(picture, 'A', "(ul)");
    if (PlainContains(picture, 'N')) picture = ReplaceEach(picture, 'N', "(uld)");
    if (PlainContains(picture, 'X')) picture = ReplaceEach(picture, 'X', "x");
    clause.translated = picture;
  }
  return clause;
}

// Random templates of the characters the rewriting looks at come out as
// the plain form makes them.
TEST(TranslatePicture, TemplatesComeOutAsThePlainRewritingMakesThem) {
  const std::string alphabet = "99999...,,**$$!!AANNXXLY@/-xa#";
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> length(1, 9);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int n = 0; n < 20000; ++n) {
    std::string picture;
    for (std::size_t k = length(random); k > 0; --k) picture += alphabet[pick(random)];
    // A few templates made of one character, which come out as their count.
    if (n % 8 == 0) picture.assign(length(random), picture[0]);
    const PlainClause expected = PlainTemplate(picture);
    std::string line = "  @ 1,1 GET v PICTURE '" + picture + "' VALID ok";
    CollectingSink sink;
    TranslatePicture(line, sink);
    std::string rebuilt = "  @ 1,1 GET v PICTURE '" + expected.translated;
    if (expected.option != " ") rebuilt += "' OPTION '" + expected.option;
    rebuilt += "' VALID ok";
    ASSERT_EQ(line, rebuilt) << "template: " << picture;
    ASSERT_EQ(sink.written().size(), expected.warning == nullptr ? 0u : 1u)
        << "template: " << picture;
    if (expected.warning != nullptr) {
      ASSERT_EQ(sink.written().front().text, expected.warning);
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
