// Reading the standard error of a batch run in end-to-end tests.
#ifndef PRG2ZARVO_TESTS_SUPPORT_SUMMARY_H_
#define PRG2ZARVO_TESTS_SUPPORT_SUMMARY_H_

#include <string>

namespace prg2zarvo::test_support {

// `err` without the summary at its end: the lines from the one that opens it
// ("prg2zarvo: 3 files: ...") on. The whole of `err` when it has none.
std::string WithoutSummary(const std::string& err);

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_SUMMARY_H_
