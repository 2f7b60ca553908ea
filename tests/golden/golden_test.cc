// Whole-file conversions of the example application compared byte for byte
// with their expected outputs, through the core and through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PRG2ZARVO_SOURCE_DIR) / "examples" / "inventry";
const fs::path kGolden = fs::path(PRG2ZARVO_SOURCE_DIR) / "tests" / "golden" / "inventry";

std::string ReadBytes(const fs::path& path) { return test_support::Contents(path.string()); }

std::vector<fs::path> ExamplePrograms() {
  std::vector<fs::path> programs;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".prg") programs.push_back(entry.path());
  }
  std::sort(programs.begin(), programs.end());
  return programs;
}

fs::path GoldenFor(const fs::path& program) {
  return kGolden / program.filename().replace_extension(".pgm");
}

TEST(GoldenExamples, CoreConversionMatchesExpectedBytes) {
  const std::vector<fs::path> programs = ExamplePrograms();
  ASSERT_GE(programs.size(), 5u);
  for (const fs::path& program : programs) {
    SCOPED_TRACE(program.filename().string());
    const std::string converted = test_support::ConvertPlainly(ReadBytes(program));
    if (std::getenv("PRG2ZARVO_UPDATE_GOLDEN") != nullptr) {
      ASSERT_TRUE(test_support::WriteFile(GoldenFor(program).string(), converted));
    }
    ASSERT_TRUE(fs::exists(GoldenFor(program)));
    EXPECT_EQ(converted, ReadBytes(GoldenFor(program)));
  }
}

// The interactive binary, answering the prompt from a pipe, writes the same
// bytes as the core.
TEST(GoldenExamples, InteractiveRunWritesTheExpectedFile) {
  test_support::ScratchDirectory work;
  const fs::path program = kExamples / "MAIN.prg";
  fs::copy_file(program, work.Path("MAIN.prg"));
  EXPECT_EQ(test_support::RunPrg2zarvo({}, work.path(), "MAIN\n").exit_status, 0);
  EXPECT_EQ(ReadBytes(work.Path("MAIN.pgm")), ReadBytes(GoldenFor(program)));
}

}  // namespace
}  // namespace prg2zarvo
