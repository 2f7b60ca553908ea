// Programs from outside the project that some end-to-end tests feed our
// outputs to (patch, git, a SARIF validator, a JSON Schema validator).
#ifndef PRG2ZARVO_TESTS_SUPPORT_OUTSIDE_TOOLS_H_
#define PRG2ZARVO_TESTS_SUPPORT_OUTSIDE_TOOLS_H_

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo::test_support {

// The path of the program `name`: `name` itself when it holds a slash, else
// the first executable of that name on PATH; "" when there is none.
std::string FindProgram(const std::string& name);

// True when a missing outside tool must fail a test instead of skipping it:
// the environment variable PRG2ZARVO_REQUIRE_TOOLS is set (CI sets it, and
// installs every tool).
bool ToolsRequired();

}  // namespace prg2zarvo::test_support

// Ends the test when `path` is empty: skipped, or failed under
// PRG2ZARVO_REQUIRE_TOOLS.
#define PRG2ZARVO_NEED_TOOL(path, what)                                                  \
  do {                                                                                   \
    if ((path).empty()) {                                                                \
      if (::prg2zarvo::test_support::ToolsRequired()) FAIL() << (what) << " is missing"; \
      GTEST_SKIP() << (what) << " is not installed";                                     \
    }                                                                                    \
  } while (false)

#endif  // PRG2ZARVO_TESTS_SUPPORT_OUTSIDE_TOOLS_H_
