// The batch command-line parser. The input is cut at NUL bytes into
// arguments. Besides crashes and sanitizer reports it checks:
// - the argument vector is left as it was, and parsing it again gives the
//   same result;
// - an accepted command line has a number of jobs from 0 to 1024, and every
//   path it names is one of the arguments;
// - "--" ends the options: an accepted command line that holds no "--",
//   followed by "--" and an operand that looks like an option, is accepted
//   with that operand added as its last path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/config/options.h"

namespace prg2zarvo {
namespace {

constexpr std::size_t kMaxArguments = 64;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "options_fuzzer: %s\n", what);
  std::abort();
}

bool SameReports(const std::vector<ReportRequest>& a, const std::vector<ReportRequest>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].path != b[i].path || a[i].format != b[i].format) return false;
  }
  return true;
}

bool SameResult(const ParseResult& a, const ParseResult& b) {
  const Options& x = a.options;
  const Options& y = b.options;
  return a.error == b.error && x.command == y.command && x.paths == y.paths &&
         x.output_dir == y.output_dir && SameReports(x.reports, y.reports) &&
         x.html_dir == y.html_dir && x.jobs == y.jobs && x.force == y.force &&
         x.dry_run == y.dry_run && x.diff == y.diff && x.verbosity == y.verbosity &&
         x.dos_line_ends == y.dos_line_ends && x.expand_abbreviations == y.expand_abbreviations &&
         x.select == y.select && x.ignore == y.ignore && x.min_severity == y.min_severity &&
         x.encoding == y.encoding && x.config_file == y.config_file && x.no_config == y.no_config &&
         x.exclude == y.exclude;
}

ParseResult Parse(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  argv.push_back("prg2zarvo");
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const std::vector<const char*> before = argv;
  argv.push_back(nullptr);
  ParseResult result = ParseOptions(static_cast<int>(before.size()), argv.data());
  for (std::size_t i = 0; i < before.size(); ++i) {
    Check(argv[i] == before[i], "the argument vector was changed");
  }
  Check(argv.back() == nullptr, "the argument vector was changed");
  return result;
}

void CheckArguments(const std::vector<std::string>& arguments) {
  const std::vector<std::string> copy = arguments;
  const ParseResult result = Parse(arguments);
  Check(arguments == copy, "the arguments were changed");
  Check(SameResult(Parse(arguments), result), "parsing again gave another result");
  if (!result.ok()) return;

  const Options& options = result.options;
  Check(options.jobs >= 0 && options.jobs <= 1024, "number of jobs out of range");
  bool has_end_of_options = false;
  for (const std::string& argument : arguments) has_end_of_options |= argument == "--";
  for (const std::string& path : options.paths) {
    bool given = false;
    for (const std::string& argument : arguments) given |= argument == path;
    Check(given, "a path that is not one of the arguments");
  }
  if (has_end_of_options || options.command != Command::kConvert) return;

  std::vector<std::string> extended = arguments;
  extended.push_back("--");
  extended.push_back("-q");
  const ParseResult more = Parse(extended);
  Check(more.ok(), "an operand behind \"--\" made an accepted command line fail");
  std::vector<std::string> paths = options.paths;
  paths.push_back("-q");
  Check(more.options.paths == paths, "an operand behind \"--\" was not taken as the last path");
  Check(more.options.verbosity == options.verbosity,
        "an operand behind \"--\" was taken as an option");
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t i = 0; i < size && arguments.size() < prg2zarvo::kMaxArguments; ++i) {
    if (data[i] != 0) continue;
    arguments.emplace_back(bytes + start, i - start);
    start = i + 1;
  }
  if (start < size && arguments.size() < prg2zarvo::kMaxArguments) {
    arguments.emplace_back(bytes + start, size - start);
  }
  prg2zarvo::CheckArguments(arguments);
  return 0;
}
