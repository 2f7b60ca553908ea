// FindUpper's sixteen-at-a-time search against the plain definition,
// Find(Upper(text), key), on generated texts and keys.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/text.h"

namespace prg2zarvo {
namespace {

TEST(FindUpper, AgreesWithFindInTheUpperCasedText) {
  // Few distinct characters, so that the key's first character and partial
  // matches turn up at every place of the sixteen-byte steps.
  const char alphabet[] = {'a', 'A', 'b', 'B', ' ', '(', '\xe1', '\xc1'};
  const char key_alphabet[] = {'A', 'B', ' ', '(', '\xc1', 'a'};
  std::mt19937 random(63);
  for (int round = 0; round < 30000; ++round) {
    std::string text;
    for (std::size_t n = random() % 70; n > 0; --n) text += alphabet[random() % sizeof alphabet];
    std::string key;
    for (std::size_t n = random() % 5; n > 0; --n) {
      key += key_alphabet[random() % sizeof key_alphabet];
    }
    ASSERT_EQ(FindUpper(text, key), Find(Upper(text), key))
        << "text \"" << text << "\", key \"" << key << "\"";
  }
}

}  // namespace
}  // namespace prg2zarvo
