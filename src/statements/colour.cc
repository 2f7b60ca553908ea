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

// The letter tests are exact: a lower-case letter never counts.
bool Holds(std::string_view part, char c) { return part.find(c) != std::string_view::npos; }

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
  const std::size_t key_position = FindUpper(line, kKeyword);
  const std::string_view specification = After(line, kKeyword);
  const std::string_view scanned = Before(specification, "&&");

  for (char c : scanned) {
    if (!kAdmitted[static_cast<unsigned char>(c)]) {
      // Before(line, key) + "SET COLOR 3 TO" + the colour specification as written.
      output_statement.assign(Before(line, kKeyword)).append(kNumericKeyword).append(specification);
      return {LineKind::kStatement, Rule::kColourKept};
    }
  }

  // The comma is looked for in the whole specification, comment included.
  const std::string_view first_pair = Before(specification, ",");
  const bool has_slash = Holds(first_pair, '/');
  const std::string_view foreground = has_slash ? Before(first_pair, "/") : first_pair;
  const std::string_view background = has_slash ? After(first_pair, "/") : std::string_view(" ");

  int background_value = Holds(foreground, 'I') ? 7 : 0;
  // "B" replaces the start value rather than adding to it.
  if (Holds(background, 'B')) background_value = 1;
  if (Holds(background, 'G')) background_value += 2;
  if (Holds(background, 'R')) background_value += 4;
  if (Holds(background, 'W')) background_value += 7;

  int foreground_value = 0;
  if (Holds(foreground, 'B')) foreground_value += 1;
  if (Holds(foreground, 'G')) foreground_value += 2;
  if (Holds(foreground, 'R')) foreground_value += 4;
  if (Holds(foreground, 'W')) foreground_value += 7;
  if (Holds(foreground, '+')) foreground_value += 8;

  output_statement.assign(kNumericKeyword)
      .append(NumberText(foreground_value))
      .append(Holds(foreground, '*') ? " + 128 + " : " +")
      .append(NumberText(background_value))
      .append("*16 &&")
      .append(first_pair);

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
