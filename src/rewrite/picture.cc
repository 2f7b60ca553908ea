#include "rewrite/picture.h"

#include <array>
#include <cstdint>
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

// The characters of a template that decide how it is rewritten, one bit
// each.
enum TemplateCharacter : unsigned {
  kAt = 1 << 0,
  kLetterL = 1 << 1,
  kLetterY = 1 << 2,
  kNine = 1 << 3,
  kPoint = 1 << 4,
  kStar = 1 << 5,
  kDollar = 1 << 6,
  kComma = 1 << 7,
  kBang = 1 << 8,
  kLetterA = 1 << 9,
  kLetterN = 1 << 10,
  kLetterX = 1 << 11,
};

// The bits of the template characters `text` holds, found in one pass. Each
// step of the rewriting below takes characters out (one of these, or all
// of a template made of one character) and puts in none of these but the
// digits of a count, after the last look at the nines: what the template
// held at the start still says what it holds when each step looks.
constexpr std::array<std::uint16_t, 256> TemplateCharacterBits() {
  std::array<std::uint16_t, 256> bits{};
  const std::pair<char, unsigned> characters[] = {
      {'@', kAt},    {'L', kLetterL}, {'Y', kLetterY}, {'9', kNine},
      {'.', kPoint}, {'*', kStar},    {'$', kDollar},  {',', kComma},
      {'!', kBang},  {'A', kLetterA}, {'N', kLetterN}, {'X', kLetterX}};
  for (const auto& [c, bit] : characters) {
    bits[static_cast<unsigned char>(c)] = static_cast<std::uint16_t>(bit);
  }
  return bits;
}

constexpr std::array<std::uint16_t, 256> kTemplateCharacterBits = TemplateCharacterBits();

unsigned HeldTemplateCharacters(std::string_view text) {
  unsigned held = 0;
  for (const char c : text) held |= kTemplateCharacterBits[static_cast<unsigned char>(c)];
  return held;
}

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
void RemoveSymbols(std::string& picture, unsigned held, std::string& option) {
  if ((held & kStar) != 0) {
    picture = DeleteEvery(picture, '*');
    option = "f*";
  }
  if ((held & kDollar) != 0) {
    picture = DeleteEvery(picture, '$');
    option = "f$";
  }
  if ((held & kComma) != 0) {
    picture = DeleteEvery(picture, ',');
    option.append(",+");
    option = std::string(Trim(option));
  }
}

// A numeric template with a decimal point becomes "integer digits.decimal
// digits". The character behind the first run of 9s is taken for the point,
// whatever it is, and everything behind the second run is dropped.
std::string DecimalForm(std::string&& picture, unsigned held, std::string& option) {
  RemoveSymbols(picture, held, option);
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
std::string LetterForm(std::string&& picture, unsigned held, std::string& option) {
  if ((held & kNine) != 0) {
    RemoveSymbols(picture, held, option);
    picture = ReplaceEach(picture, '9', "d");
  }
  if ((held & kBang) != 0) picture = ReplaceEach(picture, '!', "u");
  if ((held & kLetterA) != 0) picture = ReplaceEach(picture, 'A', "(ul)");
  if ((held & kLetterN) != 0) picture = ReplaceEach(picture, 'N', "(uld)");
  if ((held & kLetterX) != 0) picture = ReplaceEach(picture, 'X', "x");
  return picture;
}

void WriteWarning(OutputSink& sink, std::size_t blank_count, std::string_view message, Rule rule) {
  sink.WriteOutputLine(blank_count, message, LineOrigin::PictureWarning(rule));
}

}  // namespace

std::size_t FindPictureKeyword(std::string_view line) { return FindKeyword(line); }

PictureResult TranslatePicture(std::string& line, OutputSink& sink) {
  return TranslatePictureAt(line, FindKeyword(line), sink);
}

PictureResult TranslatePictureAt(std::string& line, std::size_t p, OutputSink& sink) {
  PictureResult result;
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
  const unsigned held = HeldTemplateCharacters(picture);
  if ((held & kAt) != 0) {
    WriteWarning(sink, blank_count, kFunctionWarning, Rule::kPictureFunction);
    translated = picture;
  } else if (picture == "99/99/99") {
    translated = "0m/0d/yy";
  } else if ((held & kLetterL) != 0) {
    WriteWarning(sink, blank_count, kLogicalWarning, Rule::kPictureLogical);
    translated = "u";
    option = kLogicalOption;
  } else if ((held & kLetterY) != 0) {
    WriteWarning(sink, blank_count, kYesNoWarning, Rule::kPictureYesNo);
    translated = "u";
    option = kLogicalOption;
  } else if ((held & (kNine | kPoint)) == (kNine | kPoint)) {
    translated = DecimalForm(std::move(picture), held, option);
  } else {
    translated = LetterForm(std::move(picture), held, option);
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
