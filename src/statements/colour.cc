#include "statements/colour.h"

#include <array>
#include <cstddef>

#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

constexpr std::string_view kKeyword = "SET COLOR TO";
constexpr std::string_view kNumericKeyword = "SET COLOR 3 TO";

constexpr std::array<bool, 256> AdmittedCharacters() {
  std::array<bool, 256> admitted{};
  for (char c : std::string_view("BGRWNXIU/+* ,&")) admitted[static_cast<unsigned char>(c)] = true;
  return admitted;
}
constexpr std::array<bool, 256> kAdmitted = AdmittedCharacters();

// The characters the values are made from, one bit each, held in a part of
// the pair. The tests are exact: a lower-case letter never counts.
enum Held : unsigned {
  kBlue = 1,
  kGreen = 2,
  kRed = 4,
  kWhite = 8,
  kBright = 16,   // +
  kInverse = 32,  // I
  kBlink = 64,    // *
};

constexpr std::array<unsigned char, 256> HeldBits() {
  std::array<unsigned char, 256> bits{};
  bits['B'] = kBlue;
  bits['G'] = kGreen;
  bits['R'] = kRed;
  bits['W'] = kWhite;
  bits['+'] = kBright;
  bits['I'] = kInverse;
  bits['*'] = kBlink;
  return bits;
}
constexpr std::array<unsigned char, 256> kHeldBits = HeldBits();

unsigned HeldIn(std::string_view part) {
  unsigned held = 0;
  for (char c : part) held |= kHeldBits[static_cast<unsigned char>(c)];
  return held;
}

// The position (from 1) of the first occurrence of `piece` in `text`, both
// compared in upper case, where `piece` is known to occur at `piece_start`
// (counting from 0). No earlier start can lie past that one, so only the
// starts up to it are tried.
std::size_t FindPieceUpper(std::string_view text, std::string_view piece, std::size_t piece_start) {
  if (text.empty()) return 0;
  for (std::size_t start = 0; start <= piece_start; ++start) {
    std::size_t i = 0;
    while (i < piece.size() && UpperChar(text[start + i]) == UpperChar(piece[i])) ++i;
    if (i == piece.size()) return start + 1;
  }
  return 0;
}

}  // namespace

OutputKind TranslateColour(std::string_view line, std::string& output_statement) {
  // Before and After the keyword, from one search for it.
  const std::size_t key_position = FindUpper(line, kKeyword);
  const std::string_view head = key_position == 0 ? line : line.substr(0, key_position - 1);
  const std::string_view specification =
      key_position == 0 ? std::string_view() : line.substr(key_position - 1 + kKeyword.size());
  // "&&", "," and "/" hold no letter, so the searches for them are exact.
  const std::string_view scanned = specification.substr(0, specification.find("&&"));

  for (char c : scanned) {
    if (!kAdmitted[static_cast<unsigned char>(c)]) {
      // Before(line, key) + "SET COLOR 3 TO" + the colour specification as written.
      output_statement.assign(head).append(kNumericKeyword).append(specification);
      return {LineKind::kStatement, Rule::kColourKept};
    }
  }

  // The comma is looked for in the whole specification, comment included.
  const std::string_view first_pair = specification.substr(0, specification.find(','));
  const std::size_t slash = first_pair.find('/');
  const std::string_view foreground = first_pair.substr(0, slash);
  const std::string_view background =
      slash == std::string_view::npos ? std::string_view(" ") : first_pair.substr(slash + 1);
  const unsigned front = HeldIn(foreground);
  const unsigned back = HeldIn(background);

  int background_value = (front & kInverse) != 0 ? 7 : 0;
  // "B" replaces the start value rather than adding to it.
  if ((back & kBlue) != 0) background_value = 1;
  if ((back & kGreen) != 0) background_value += 2;
  if ((back & kRed) != 0) background_value += 4;
  if ((back & kWhite) != 0) background_value += 7;

  int foreground_value = 0;
  if ((front & kBlue) != 0) foreground_value += 1;
  if ((front & kGreen) != 0) foreground_value += 2;
  if ((front & kRed) != 0) foreground_value += 4;
  if ((front & kWhite) != 0) foreground_value += 7;
  if ((front & kBright) != 0) foreground_value += 8;

  output_statement.assign(kNumericKeyword);
  AppendNumberText(foreground_value, output_statement);
  output_statement.append((front & kBlink) != 0 ? " + 128 + " : " +");
  AppendNumberText(background_value, output_statement);
  output_statement.append("*16 &&").append(first_pair);

  // The first pair is a prefix of the colour specification, which starts right
  // behind the keyword; without the keyword both are empty and the pair is
  // found at the start.
  const std::size_t pair_start = key_position == 0 ? 0 : key_position - 1 + kKeyword.size();
  const std::size_t p = FindPieceUpper(line, first_pair, pair_start);
  const std::string_view rest =
      p == 0 ? std::string_view() : line.substr(p - 1 + first_pair.size());
  if (!rest.empty()) output_statement.append(" ").append(rest);
  return {};
}

}  // namespace prg2zarvo
