// The scans of byte_scan.h on texts long enough for their sixteen-at-a-time
// steps, against a character-by-character look.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/byte_scan.h"

namespace prg2zarvo {
namespace {

bool Matches(char c, WantedCharacter w) { return (c | w.fold) == w.wanted; }

TEST(ByteScanLong, AgreesWithCharacterByCharacterLook) {
  const WantedCharacter paren = {'(', 0};
  const WantedCharacter letter_p = {'p', 0x20};
  // Hits, near misses (one bit off, the high bit set) and fillers.
  const char bytes[] = {'(',
                        'p',
                        'P',
                        'x',
                        ')',
                        'P' ^ 1,
                        static_cast<char>('p' | 0x80),
                        static_cast<char>('(' | 0x80),
                        '\0',
                        ' '};
  std::mt19937 random(16);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 80, 'x');
    for (char& c : text) {
      if (random() % 10 == 0) c = bytes[random() % sizeof bytes];
    }
    unsigned held = 0;
    for (char c : text) {
      if (Matches(c, paren)) held |= 1;
      if (Matches(c, letter_p)) held |= 2;
    }
    ASSERT_EQ(HeldCharacters(text, paren, letter_p), held) << "round " << round;
    const std::size_t from = random() % (text.size() + 1);
    std::size_t first = text.size();
    for (std::size_t i = from; i < text.size(); ++i) {
      if (Matches(text[i], letter_p)) {
        first = i;
        break;
      }
    }
    ASSERT_EQ(FindCharacter(text, from, letter_p), first) << "round " << round << " from " << from;
  }
}

}  // namespace
}  // namespace prg2zarvo
