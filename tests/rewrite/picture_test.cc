#include "rewrite/picture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/output_sink.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

constexpr const char* kFunctions = "*!!! You Need To Translate Picture Functions Manually";
constexpr const char* kLogicals = "*!!! Zarvo Can Use An Option Expression For Logicals";
constexpr const char* kYesNo = "*!!! Zarvo Can Use A Yes/No Option Expression For Logicals";

struct WrittenLine {
  std::size_t blank_count;
  std::string text;
  LineOrigin origin;
};

class CollectingSink : public OutputSink {
 public:
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    lines.push_back({blank_count, std::string(text), origin});
  }
  std::vector<WrittenLine> lines;
};

// Checks that `sink` holds exactly the warning line `warning` (none when
// null) with `blank_count` blanks, reported as the PICTURE stage's `rule`.
void ExpectWarning(const CollectingSink& sink, const char* warning, std::size_t blank_count,
                   Rule rule) {
  if (warning == nullptr) {
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front().text;
    return;
  }
  ASSERT_EQ(sink.lines.size(), 1u);
  const WrittenLine& line = sink.lines.front();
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
  const char* expected;
  const char* warning;  // null: no warning line
  std::size_t blank_count;
  Rule rule;
};

TEST(TranslatePicture, SplitsTheFirstClauseOfTheLine) {
  const LineCase cases[] = {
      // A blank inside the template ends it; the character ahead of the blank
      // is taken for the closing delimiter.
      {"@ 5,10 GET amount PICTURE '@R 999-999' VALID amount > 0",
       "@ 5,10 GET amount PICTURE '@' 999-999' VALID amount > 0", kFunctions, 0,
       Rule::kPictureFunction},
      {"@ 1,1 SAY x picture '999'", "@ 1,1 SAY x PICTURE '3' ", nullptr, 0, Rule::kNone},
      {"@ 1,1 GET x PICTURE  '999'  VALID", "@ 1,1 GET x PICTURE '3'  VALID", nullptr, 0,
       Rule::kNone},
      {"@ 1,1 GET x PICTURE [999]", "@ 1,1 GET x PICTURE '3' ", nullptr, 0, Rule::kNone},
      {"@ 1,1 GET x PICTURE \"!!!\"", "@ 1,1 GET x PICTURE '3u' ", nullptr, 0, Rule::kNone},
      {"@ 1,1 SAY a PICTURE '999' GET b PICTURE '!!!'",
       "@ 1,1 SAY a PICTURE '3' GET b PICTURE '!!!'", nullptr, 0, Rule::kNone},
      {"* set the PICTURE here", "* set the PICTURE 'er' ", nullptr, 0, Rule::kNone},
      {"@ 1,1 GET x PICTURE ''", "@ 1,1 GET x PICTURE '' ", nullptr, 0, Rule::kNone},
      {"@ 1,1 SAY PICTUREST", "@ 1,1 SAY PICTURE '' ", nullptr, 0, Rule::kNone},
      {"    @ 5,10 GET ok PICTURE 'L'", "    @ 5,10 GET ok PICTURE 'u' OPTION 't\"Yes\"f\"No\"' ",
       kLogicals, 4, Rule::kPictureLogical},
      {"  @ 5,10 GET ok Picture 'Y' VALID ok",
       "  @ 5,10 GET ok PICTURE 'u' OPTION 't\"Yes\"f\"No\"' VALID ok", kYesNo, 2,
       Rule::kPictureYesNo},
      {"   @ 5,10 SAY d PICTURE '@D'", "   @ 5,10 SAY d PICTURE '@D' ", kFunctions, 3,
       Rule::kPictureFunction},
      // A tab is no blank: it neither counts towards the blank count nor ends
      // the template.
      {"\t @ 1,1 SAY x PICTURE '9\t9'", "\t @ 1,1 SAY x PICTURE 'd\td' ", nullptr, 0, Rule::kNone},
      {" \t@ 1,1 SAY x PICTURE '@9'", " \t@ 1,1 SAY x PICTURE '@9' ", kFunctions, 1,
       Rule::kPictureFunction},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    CollectingSink sink;
    const PictureResult result = TranslatePicture(line, sink);
    EXPECT_EQ(line, c.expected);
    EXPECT_FALSE(result.unsplit);
    ExpectWarning(sink, c.warning, c.blank_count, c.rule);
  }
}

TEST(TranslatePicture, ColumnOfTheFirstKeyword) {
  const struct {
    const char* line;
    std::size_t column;
  } cases[] = {
      {"@ 1,1 SAY x PICTURE '9' GET y PICTURE '9'", 13},
      {"    @ 5,10 GET ok picture 'L'", 19},
      {"PICTURE '9'", 1},
      {"SETPICTURES", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    CollectingSink sink;
    EXPECT_EQ(TranslatePicture(line, sink).column, c.column);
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

TEST(TranslatePicture, LineWithoutKeywordIsLeftAlone) {
  const char* const lines[] = {"", "@ 1,1 SAY x", "@ 1,1 SAY x PICTUR '9'", "PIC TURE '9'",
                               "pictur"};
  for (const char* text : lines) {
    SCOPED_TRACE(text);
    std::string line = text;
    CollectingSink sink;
    const PictureResult result = TranslatePicture(line, sink);
    EXPECT_EQ(line, text);
    EXPECT_EQ(result.column, 0u);
    EXPECT_FALSE(result.unsplit);
    EXPECT_TRUE(sink.lines.empty());
  }
}

// No template stands between the opening delimiter and the first blank: the
// line is kept as it is, without a warning line, and reported as unsplit.
TEST(TranslatePicture, ClauseWithoutTemplateIsLeftUnsplit) {
  const char* const lines[] = {
      "@ 1,1 GET x PICTURE",
      "@ 1,1 GET x PICTURE   ",
      "@ 1,1 GET x PICTURE '",
      "@ 1,1 GET x PICTURE   '",
      "@ 1,1 GET x PICTURE '  ",
      "@ 1,1 GET x PICTURE ' 999'",
      "@ 1,1 GET x PICTURE ' @L' VALID",
  };
  for (const char* text : lines) {
    SCOPED_TRACE(text);
    std::string line = text;
    CollectingSink sink;
    const PictureResult result = TranslatePicture(line, sink);
    EXPECT_EQ(line, text);
    EXPECT_EQ(result.column, 13u);
    EXPECT_TRUE(result.unsplit);
    EXPECT_TRUE(sink.lines.empty());
  }
}

}  // namespace
}  // namespace prg2zarvo
