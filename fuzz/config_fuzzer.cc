// The reader of prg2zarvo.toml: the look over its nesting, the TOML parser
// behind it and the reading of the settings, then the per-path globs it
// accepted. Besides crashes, sanitizer reports and the time limit (a deep
// file must not use up the stack, a glob of many stars must not take time
// exponential in their count) it checks:
// - an error names the file first and holds no byte that could act on a
//   terminal: what the file says is quoted where it is printed;
// - reading the same text again gives the same error;
// - every glob accepted matches a path without a "/" in it alike, whether
//   the path stands alone or below a folder, when the glob has no "/".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/config/configuration.h"
#include "batch/config/glob.h"

namespace prg2zarvo {
namespace {

constexpr char kPath[] = "app/prg2zarvo.toml";

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "config_fuzzer: %s\n", what);
  std::abort();
}

bool Printable(std::string_view text) {
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace prg2zarvo;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ConfigurationFile file;
  const std::string error = ParseConfiguration(kPath, text, &file);
  if (!error.empty()) {
    Check(error.compare(0, sizeof kPath - 1, kPath) == 0, "an error that does not name the file");
    Check(Printable(error), "an error that prints a control character");
    ConfigurationFile again;
    Check(ParseConfiguration(kPath, text, &again) == error, "a second reading differs");
    return 0;
  }
  for (const PathTable& table : file.per_path) {
    const std::string_view glob = table.glob;
    for (const std::string_view name : {"MAIN.PRG", "a.prg", "x", "", "[x", "**"}) {
      const bool alone = GlobMatches(glob, name);
      const bool below = GlobMatches(glob, "legacy/sub/" + std::string(name));
      if (glob.find('/') == std::string_view::npos) {
        Check(alone == below, "a glob without '/' matched a name by its folder");
      }
    }
    GlobMatches(glob, std::string(200, 'a') + "/" + std::string(200, 'b'));
  }
  return 0;
}
