/*
 * Runs the batch front end inside the process and gives its results back as data. RunBatchCommand
 * changes a copy of the options so that the run's one report goes to a temporary file, then reads
 * that file, removes it and parses it. ProgramFilesBelow converts nothing: it loads the
 * configuration and lists the sources found.
 */
#include "lsp/batch_commands.h"

#include <atomic>
#include <random>

#include "batch/cli/batch_run.h"
#include "batch/config/configuration.h"
#include "batch/config/discovery.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace prg2zarvo {

namespace {

// The most bytes of a report read back.
constexpr std::size_t kMaxReportBytes = std::size_t{1} << 30;

// A name of its own for a report in the temporary directory.
std::string ReportName() {
  // The seed is drawn once per process and the count rises with each call, so two calls in one
  // process never share a name.
  static std::atomic<unsigned> count{0};
  static const unsigned seed = std::random_device()();
  return "prg2zarvo-lsp-" + std::to_string(seed) + "-" + std::to_string(++count) + ".json";
}

}  // namespace

BatchOutcome RunBatchCommand(const Options& options, const std::vector<std::string>& paths,
                             bool status_only) {
  BatchOutcome outcome;
  Options run = options;
  run.paths = paths;
  run.command = status_only ? Command::kStatus : Command::kConvert;
  run.color = ColorWhen::kNever;
  run.diff = false;
  // Nothing may reach standard output: reports go to a file only.
  run.reports.clear();
  const std::string directory = TemporaryDirectory();
  const std::string name = ReportName();
  const std::string path = JoinPath(directory, name);
  run.reports.push_back({path, ReportFormat::kJson});
  outcome.exit_status = RunBatch(run, BatchSettings());
  std::string text;
  const SystemError error = ReadSmallFile(path, kMaxReportBytes, &text);
  File folder;
  // A SystemError is true on failure, so the removal runs only when the folder opened. It comes
  // before the test of `error` so that an unreadable report is removed as well.
  if (!OpenFile(directory, FileAccess::kNamesIn, &folder)) RemoveFileIn(folder, name);
  if (error) {
    outcome.error = "prg2zarvo: the run's report could not be read";
    return outcome;
  }
  // With exceptions turned off, bad text gives a discarded value, which becomes null below so that
  // callers need only test for null.
  outcome.report = Json::parse(text, nullptr, false);
  if (outcome.report.is_discarded()) {
    outcome.report = nullptr;
    outcome.error = "prg2zarvo: the run's report is not JSON";
  }
  return outcome;
}

std::vector<std::string> ProgramFilesBelow(const Options& options, const std::string& directory) {
  Options run = options;
  run.paths = {directory};
  Configuration configuration;
  if (!configuration.Load(run).empty()) return {};
  std::vector<std::string> paths;
  for (const SourceFile& file : DiscoverSources(run, configuration.run_settings()).files) {
    if (file.error.empty() && file.skipped.empty()) paths.push_back(file.path);
  }
  return paths;
}

}  // namespace prg2zarvo
