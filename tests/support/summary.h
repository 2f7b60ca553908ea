// Reading the standard error of a batch run in end-to-end tests.
#ifndef PRG2ZARVO_TESTS_SUPPORT_SUMMARY_H_
#define PRG2ZARVO_TESTS_SUPPORT_SUMMARY_H_

#include <string>
#include <string_view>

namespace prg2zarvo::test_support {

// `err` without the summary at its end: the lines from the one that opens it
// ("prg2zarvo: 3 files: ...") on. The whole of `err` when it has none.
std::string WithoutSummary(const std::string& err);

// `err` with the " (OUTPUT:LINE)" taken off the end of each warning and
// error line that has one after its rule id, OUTPUT an output's name (.pgm,
// perhaps quoted). A note keeps whatever follows its rule id, so that a place
// given to a note shows.
std::string WithoutOutputPlaces(std::string_view err);

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_SUMMARY_H_
