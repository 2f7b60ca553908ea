// Counting a piece of text in a page or a report.
#ifndef PRG2ZARVO_TESTS_SUPPORT_OCCURRENCES_H_
#define PRG2ZARVO_TESTS_SUPPORT_OCCURRENCES_H_

#include <cstddef>
#include <string_view>

namespace prg2zarvo::test_support {

// How many times `part` occurs in `text`, overlapping occurrences included.
inline std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_OCCURRENCES_H_
