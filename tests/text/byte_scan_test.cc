#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

bool Matches(char c, WantedCharacter w) { return (c | w.fold) == w.wanted; }

// Word-at-a-time scans against a character-by-character look, for every
// text length around the word size and every position of up to two hits,
// with neighbours that differ from the wanted characters in one bit only.
TEST(ByteScan, AgreesWithCharacterByCharacterLook) {
  const WantedCharacter paren = {'(', 0};
  const WantedCharacter letter_v = {'v', 0x20};
  const char fillers[] = {'x', ')', 'V' ^ 1, static_cast<char>('v' | 0x80), '\0', '\x01'};
  // Each text gets a hit and, behind it, the other wanted character.
  const char hits[] = {'(', 'V', 'v', static_cast<char>('(' | 0x80)};
  for (char filler : fillers) {
    for (std::size_t size = 0; size <= 26; ++size) {
      for (std::size_t first = 0; first <= size; ++first) {
        for (std::size_t second = first; second <= size; ++second) {
          for (char hit : hits) {
            std::string text(size, filler);
            if (first < size) text[first] = hit;
            if (second < size) text[second] = hit == '(' ? 'v' : '(';
            SCOPED_TRACE(testing::Message() << "size " << size << " at " << first << ", " << second
                                            << " hit " << int(hit) << " filler " << int(filler));
            unsigned held = 0;
            for (std::size_t i = 0; i < size; ++i) {
              if (Matches(text[i], paren)) held |= 1;
              if (Matches(text[i], letter_v)) held |= 2;
            }
            ASSERT_EQ(HeldCharacters(text, paren, letter_v), held);
            for (std::size_t from = 0; from <= size; ++from) {
              std::size_t first_v = size;
              for (std::size_t i = from; i < size; ++i) {
                if (Matches(text[i], letter_v)) {
                  first_v = i;
                  break;
                }
              }
              ASSERT_EQ(FindCharacter(text, from, letter_v), first_v) << "from " << from;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
