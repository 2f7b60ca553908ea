/*
 * Cuts from a batch run's standard error the parts a test does not want to compare. WithoutSummary
 * drops the tail with one regular expression; WithoutOutputPlaces goes line by line and shortens
 * those that pass its checks.
 */
#include "support/summary.h"

#include <regex>

namespace prg2zarvo::test_support {

std::string WithoutSummary(const std::string& err) {
  static const std::regex kOpening("(^|\n)prg2zarvo: [0-9]+ files?( \\(dry run[^)]*\\))?: ");
  std::smatch match;
  if (!std::regex_search(err, match, kOpening)) return err;
  // Group 1 is the line feed before the summary, which ends the line above and is kept: in
  // "a\nprg2zarvo: 3 files: " the match is at 1 and two bytes stay.
  return err.substr(0, static_cast<std::size_t>(match.position(0)) + match.length(1));
}

std::string WithoutOutputPlaces(std::string_view err) {
  std::string text;
  while (!err.empty()) {
    const std::size_t end = err.find('\n');
    std::string_view line = err.substr(0, end);
    err.remove_prefix(end == std::string_view::npos ? err.size() : end + 1);
    const std::size_t open = line.rfind("] (");
    const bool shown_at_source = line.find(": warning: ") != std::string_view::npos ||
                                 line.find(": error: ") != std::string_view::npos;
    if (shown_at_source && open != std::string_view::npos && line.back() == ')') {
      // The text between the parentheses. A line that ends in ')' after "] (" has at least open +
      // 4 characters, so the length cannot wrap.
      const std::string_view place = line.substr(open + 3, line.size() - open - 4);
      const std::size_t colon = place.rfind(':');
      std::string_view name = place.substr(0, colon == std::string_view::npos ? 0 : colon);
      if (!name.empty() && name.back() == '"') name.remove_suffix(1);
      const std::string_view number = place.substr(colon == std::string_view::npos ? 0 : colon + 1);
      const bool digits =
          !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
      const bool output = name.size() > 4 && (name.substr(name.size() - 4) == ".pgm" ||
                                              name.substr(name.size() - 4) == ".PGM");
      if (digits && output) line = line.substr(0, open + 1);
    }
    text += line;
    if (end != std::string_view::npos) text += '\n';
  }
  return text;
}

}  // namespace prg2zarvo::test_support
