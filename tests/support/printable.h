// Bytes shown in a test's failure message.
#ifndef PRG2ZARVO_TESTS_SUPPORT_PRINTABLE_H_
#define PRG2ZARVO_TESTS_SUPPORT_PRINTABLE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace prg2zarvo::test_support {

// `bytes` with printable ASCII as it is and every other byte (the backslash
// too) as \xHH; cut after `limit` characters, followed by "...".
inline std::string Printable(std::string_view bytes, std::size_t limit = std::string::npos) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  return shown.size() > limit ? shown.substr(0, limit) + "..." : shown;
}

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_PRINTABLE_H_
