/*
 * Turns the command line into one action and its exit status. A parse error ends the run with
 * kExitUsage before a command is looked at. Commands that only print text are answered here, the
 * language server is handed to the function the caller passed in, and converting and status leave
 * the switch for RunBatch.
 */
#include "batch/cli/batch_main.h"

#include <string>

#include "batch/cli/batch_run.h"
#include "batch/config/configuration.h"
#include "batch/config/options.h"
#include "batch/config/printing.h"
#include "batch/core/exit_status.h"
#include "platform/standard_streams.h"
#include "rules/rule.h"

namespace prg2zarvo {

namespace {

// What --list-rules prints: each rule's id, severity and one-line
// description, in columns.
std::string ListRules() {
  std::string text;
  for (const RuleInfo& rule : ReportedRules()) {
    std::string id(rule.id);
    std::string severity(SeverityName(rule.severity));
    // resize pads a short id with blanks but cuts a long one: 10 characters get 14 blanks, while
    // 24 or more leave no gap before the severity.
    id.resize(24, ' ');
    severity.resize(9, ' ');
    text += id + severity + std::string(rule.short_description) + "\n";
  }
  return text;
}

}  // namespace

int BatchMain(int argc, char** argv, FrontEnd language_server) {
  ReserveStandardStreams();
  const ParseResult parsed = ParseOptions(argc, argv);
  if (!parsed.ok()) {
    PrintError("prg2zarvo: " + parsed.error + "\n");
    PrintError("Try 'prg2zarvo --help' for more information.\n");
    return kExitUsage;
  }
  const Options& options = parsed.options;
  switch (options.command) {
    case Command::kHelp:
      PrintOutput(HelpText());
      return kExitOk;
    case Command::kVersion:
      PrintOutput(VersionText());
      return kExitOk;
    case Command::kListRules:
      PrintOutput(ListRules());
      return kExitOk;
    case Command::kShowConfig: {
      Configuration configuration;
      const std::string error = configuration.Load(options);
      // Printed before the error is checked, so that a failed load still shows its warnings.
      for (const std::string& warning : configuration.warnings()) PrintError(warning + "\n");
      if (!error.empty()) {
        PrintError(error + "\n");
        return kExitUsage;
      }
      PrintOutput(configuration.Show());
      return kExitOk;
    }
    case Command::kLanguageServer:
      if (language_server == nullptr) {
        PrintError("prg2zarvo: '--lsp' is not available in this program\n");
        return kExitUsage;
      }
      return language_server(options);
    case Command::kConvert:
    case Command::kStatus:
      // Both share RunBatch, which tells them apart by options.command.
      break;
  }
  return RunBatch(options, BatchSettings());
}

}  // namespace prg2zarvo
