// Whole-file conversions of the example application compared byte for byte
// with their expected outputs, through the core and through the real binary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"

namespace prg2zarvo {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PRG2ZARVO_SOURCE_DIR) / "examples" / "inventry";
const fs::path kGolden = fs::path(PRG2ZARVO_SOURCE_DIR) / "tests" / "golden" / "inventry";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ConvertBytes(const std::string& source) {
  MemorySource input(source.data(), source.size());
  LineReader reader(input);
  StringSink output;
  LineWriter writer(output);
  Converter converter(writer);
  std::string line;
  while (!reader.AtEnd() && reader.ReadLine(line)) converter.ConvertLine(line);
  writer.Flush();
  return output.bytes();
}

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
    const std::string converted = ConvertBytes(ReadBytes(program));
    if (std::getenv("PRG2ZARVO_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(GoldenFor(program), std::ios::binary) << converted;
    }
    ASSERT_TRUE(fs::exists(GoldenFor(program)));
    EXPECT_EQ(converted, ReadBytes(GoldenFor(program)));
  }
}

// The interactive binary, answering the prompt from a pipe, writes the same
// bytes as the core.
TEST(GoldenExamples, InteractiveRunWritesTheExpectedFile) {
  const fs::path work = fs::temp_directory_path() / ("prg2zarvo-golden-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path program = kExamples / "MAIN.prg";
  fs::copy_file(program, work / "MAIN.prg");
  const std::string command = "cd '" + work.string() + "' && printf 'MAIN\\n' | '" +
                              PRG2ZARVO_BINARY + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadBytes(work / "MAIN.pgm"), ReadBytes(GoldenFor(program)));
  fs::remove_all(work);
}

}  // namespace
}  // namespace prg2zarvo
