#include "rewrite/picture.h"

#include <string_view>
#include <utility>

#include "text/byte_scan.h"
#include "text/text.h"
#include "text/thread_string.h"

namespace prg2zarvo {
namespace {

constexpr std::string_view kKeyword = "PICTURE";
constexpr std::string_view kFunctionWarning =
    "*!!! You Need To Translate Picture Functions Manually";
constexpr std::string_view kLogicalWarning = "*!!! Zarvo Can Use An Option Expression For Logicals";
constexpr std::string_view kYesNoWarning =
    "*!!! Zarvo Can Use A Yes/No Option Expression For Logicals";
// t"Yes"f"No": the text shown for true and for false.
constexpr std::string_view kLogicalOption = "t\"Yes\"f\"No\"";
// The option a clause carries when it needs none.
constexpr std::string_view kNoOption = " ";

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// 1-based position of the first "PICTURE" in any case, 0 when none: the
// same as FindUpper(line, kKeyword), but it runs from one P to the next
// several characters at a time, and most lines hold no P at all.
std::size_t FindKeyword(std::string_view line) {
  constexpr WantedCharacter kLetterP = {'p', 0x20};
  for (std::size_t at = FindCharacter(line, 0, kLetterP); at + kKeyword.size() <= line.size();
       at = FindCharacter(line, at + 1, kLetterP)) {
    std::size_t i = 1;
    while (i < kKeyword.size() && UpperChar(line[at + i]) == kKeyword[i]) ++i;
    if (i == kKeyword.size()) return at + 1;
  }
  return 0;
}

// Takes the fill and grouping symbols out of a numeric template; each one
// found becomes part of the option that asks the target for it.
void RemoveSymbols(std::string& picture, std::string& option) {
  if (Contains(picture, '*')) {
    picture = DeleteEvery(picture, '*');
    option = "f*";
  }
  if (Contains(picture, '$')) {
    picture = DeleteEvery(picture, '$');
    option = "f$";
  }
  if (Contains(picture, ',')) {
    picture = DeleteEvery(picture, ',');
    option.append(",+");
    option = std::string(Trim(option));
  }
}

// A numeric template with a decimal point becomes "integer digits.decimal
// digits". The character behind the first run of 9s is taken for the point,
// whatever it is, and everything behind the second run is dropped.
std::string DecimalForm(std::string&& picture, std::string& option) {
  RemoveSymbols(picture, option);
  std::size_t i = 0;
  while (i < picture.size() && picture[i] == '9') ++i;
  const std::size_t integer_digits = i;
  // The "." survives symbol removal, so a character is left to skip here.
  if (i < picture.size()) ++i;
  const std::size_t decimals_at = i;
  while (i < picture.size() && picture[i] == '9') ++i;
  std::string form = CountDigits(integer_digits);
  form.push_back('.');
  form.append(CountDigits(i - decimals_at));
  return form;
}

// Every other template: each template character becomes the target's, in a
// fixed order, each step working on the result of the one before. A template
// made of one character only comes out as its count (see ReplaceEach).
std::string LetterForm(std::string&& picture, std::string& option) {
  if (Contains(picture, '9')) {
    RemoveSymbols(picture, option);
    picture = ReplaceEach(picture, '9', "d");
  }
  if (Contains(picture, '!')) picture = ReplaceEach(picture, '!', "u");
  if (Contains(picture, 'A')) picture = ReplaceEach(picture, 'A', "(ul)");
  if (Contains(picture, 'N')) picture = ReplaceEach(picture, 'N', "(uld)");
  if (Contains(picture, 'X')) picture = ReplaceEach(picture, 'X', "x");
  return picture;
}

void WriteWarning(OutputSink& sink, std::size_t blank_count, std::string_view message, Rule rule) {
  sink.WriteOutputLine(blank_count, message, LineOrigin::PictureWarning(rule));
}

}  // namespace

bool HoldsPictureKeyword(std::string_view line) { return FindKeyword(line) != 0; }

PictureResult TranslatePicture(std::string& line, OutputSink& sink) {
  PictureResult result;
  const std::size_t p = FindKeyword(line);
  if (p == 0) return result;
  result.column = p;

  const std::string_view whole = line;
  const std::string_view head = whole.substr(0, p - 1);
  const std::string_view behind = TrimLeft(whole.substr(p - 1 + kKeyword.size()));
  // The clause is an opening delimiter, the template and its closing
  // delimiter up to the first blank. Without at least one character between
  // the opening delimiter and that blank there is no template to cut the
  // closing delimiter from, so the line is left as it stands.
  if (behind.size() < 2 || behind[1] == ' ') {
    result.unsplit = true;
    return result;
  }
  const std::string_view body = behind.substr(1);
  const std::size_t blank = body.find(' ');
  const std::string_view delimited = body.substr(0, blank);
  const std::string_view tail =
      blank == std::string_view::npos ? std::string_view() : body.substr(blank + 1);
  std::string picture(delimited.substr(0, delimited.size() - 1));

  const std::size_t blank_count = CountLeadingBlanks(whole);
  std::string option(kNoOption);
  std::string translated;
  // The tests on the template are exact: a lower-case letter is never taken
  // for the template character of the same name.
  if (Contains(picture, '@')) {
    WriteWarning(sink, blank_count, kFunctionWarning, Rule::kPictureFunction);
    translated = picture;
  } else if (picture == "99/99/99") {
    translated = "0m/0d/yy";
  } else if (Contains(picture, 'L')) {
    WriteWarning(sink, blank_count, kLogicalWarning, Rule::kPictureLogical);
    translated = "u";
    option = kLogicalOption;
  } else if (Contains(picture, 'Y')) {
    WriteWarning(sink, blank_count, kYesNoWarning, Rule::kPictureYesNo);
    translated = "u";
    option = kLogicalOption;
  } else if (Contains(picture, '9') && Contains(picture, '.')) {
    translated = DecimalForm(std::move(picture), option);
  } else {
    translated = LetterForm(std::move(picture), option);
  }

  // The line is rebuilt in a buffer kept from line to line, which then
  // keeps the line's old storage for the next one.
  std::string& rebuilt = ThreadString<struct RebuiltLine>();
  rebuilt.assign(head).append(kKeyword).append(" '").append(translated);
  if (option != kNoOption) rebuilt.append("' OPTION '").append(option);
  rebuilt.append("' ").append(tail);
  line.swap(rebuilt);
  return result;
}

}  // namespace prg2zarvo
