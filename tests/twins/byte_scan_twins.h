// The plain twins of the byte scans that are compiled on their own (the
// others stand inline beside their fast scans in text/byte_scan.h, where
// only a test or a fuzzer that calls one compiles it).
#ifndef PRG2ZARVO_TESTS_TWINS_BYTE_SCAN_TWINS_H_
#define PRG2ZARVO_TESTS_TWINS_BYTE_SCAN_TWINS_H_

#include <cstddef>
#include <string_view>

namespace prg2zarvo {

// FindUpper on a full upper-cased copy of `text`.
std::size_t FindUpperPlainly(std::string_view text, std::string_view key);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TESTS_TWINS_BYTE_SCAN_TWINS_H_
