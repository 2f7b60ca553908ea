/*
 * Cuts error text where the batch summary opens.
 */
#include "support/summary.h"

#include <regex>

namespace prg2zarvo::test_support {

std::string WithoutSummary(const std::string& err) {
  static const std::regex kOpening("(^|\n)prg2zarvo: [0-9]+ files?( \\(dry run[^)]*\\))?: ");
  std::smatch match;
  if (!std::regex_search(err, match, kOpening)) return err;
  // Group 1 is the preceding newline, kept in the result; it is empty when the summary comes
  // first.
  return err.substr(0, static_cast<std::size_t>(match.position(0)) + match.length(1));
}

}  // namespace prg2zarvo::test_support
