// TakeIndent's eight-at-a-time count against counting one blank at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "convert/converter.h"

namespace prg2zarvo {
namespace {

TEST(TakeIndent, CountsTheLeadingBlanksOnly) {
  // Blanks, then something that is not a blank (a tab, a byte that differs
  // from a blank in one bit, an ordinary character) at every place.
  const char others[] = {'\t', '\0', '!', '\xa0', 'x'};
  std::mt19937 random(32);
  for (int round = 0; round < 5000; ++round) {
    std::string line(random() % 40, ' ');
    for (std::size_t n = random() % 12; n > 0; --n) {
      line += random() % 3 == 0 ? ' ' : others[random() % sizeof others];
    }
    std::size_t expected = 0;
    while (expected < line.size() && line[expected] == ' ') ++expected;
    std::string_view view = line;
    SCOPED_TRACE("line of " + std::to_string(line.size()) + " with " + std::to_string(expected) +
                 " leading blanks");
    ASSERT_EQ(TakeIndent(view), expected);
    ASSERT_EQ(view, std::string_view(line).substr(expected));
  }
}

}  // namespace
}  // namespace prg2zarvo
