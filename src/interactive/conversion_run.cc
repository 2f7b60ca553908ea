#include "interactive/conversion_run.h"

#include <new>
#include <optional>
#include <string>

#include "convert/conversion_loop.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"
#include "interactive/dialogue.h"
#include "interactive/failure.h"
#include "interactive/kept_edits.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/standard_streams.h"

namespace prg2zarvo {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

// Shows the error report and returns the exit status of a failed run. The
// files are closed by the caller before it reports.
int ReportFailure(Console& console, Failure failure, const std::string& where) {
  console.WriteLineBreak();
  std::string line(FailureMessage(failure));
  line += where;
  console.Write(line);
  console.WriteLineBreak();
  if (!console.Redirected()) {
    console.WriteLineBreak();
    console.Write("Hit any key to return to system");
    console.WaitForKey();
    console.WriteLineBreak();
  }
  return kExitFailure;
}

// The output of a source found in other case than typed: its path as found,
// with the extension's letters each in the case of the letter it replaces
// (MOD1D.PRG gives MOD1D.PGM, Mod1d.Prg gives Mod1d.Pgm).
std::string OutputPathOf(const std::string& source_path) {
  constexpr std::string_view kLower = "pgm";
  std::string output = source_path;
  const std::size_t letters = output.size() - kLower.size();
  for (std::size_t i = 0; i < kLower.size(); ++i) {
    const bool upper = output[letters + i] >= 'A' && output[letters + i] <= 'Z';
    output[letters + i] = upper ? static_cast<char>(kLower[i] - 'a' + 'A') : kLower[i];
  }
  return output;
}

}  // namespace

int RunConversion(Console& console, FileSystem& files) {
  console.ClearScreen();
  for (std::string_view line : {kTitleLine, kCreditsLine, kDateLine, std::string_view(" ")}) {
    console.Write(line);
    console.WriteLineBreak();
  }

  const std::optional<std::string> base_name = AskBaseName(console);
  if (!base_name) {
    return ReportFailure(console, Failure::kInputPastEndOfFile, " while reading the reply");
  }
  std::string source_path = *base_name + ".prg";
  std::string output_path = *base_name + ".pgm";

  SystemError error;
  std::unique_ptr<InputFile> source = files.OpenForReading(source_path, &error);
  if (!source && error.kind() == ErrorKind::kNotFound) {
    // DOS found a file whatever the case of its name; so does the run, where
    // no file has the name as typed and exactly one has it in other case.
    const std::string found = files.FindIgnoringCase(source_path);
    if (!found.empty() && found != source_path) {
      source_path = found;
      output_path = OutputPathOf(found);
      source = files.OpenForReading(source_path, &error);
    }
  }
  if (!source) {
    const bool directory_exists = files.DirectoryOfPathExists(source_path);
    return ReportFailure(console, OpenFailure(FileRole::kSource, error, directory_exists),
                         " while opening " + source_path);
  }
  std::unique_ptr<OutputFile> output = files.OpenForWriting(output_path, *source, &error);
  if (!output) {
    source->Close();
    const bool directory_exists = files.DirectoryOfPathExists(output_path);
    return ReportFailure(console, OpenFailure(FileRole::kOutput, error, directory_exists),
                         " while opening " + output_path);
  }

  LineReader reader(*source);
  // The loop writes what it converted before a failure, and closing puts it
  // in the output's place, so the output file holds every line up to it.
  const ConversionLoopOutcome outcome = RunConversionLoop(reader, *output);
  std::optional<Failure> failure;
  std::string where;
  if (outcome.write_error && outcome.failed_line != 0) {
    failure = WriteFailure(outcome.write_error);
    where = " while writing " + output_path + " at line " + std::to_string(outcome.failed_line);
  } else if (outcome.read_error) {
    failure = ReadFailure(outcome.read_error);
    where = " while reading " + source_path + " at line " + std::to_string(outcome.lines + 1);
  } else if (outcome.write_error) {
    failure = WriteFailure(outcome.write_error);
    where = " while writing " + output_path;
  }
  const SystemError close_error = output->Close();
  if (close_error && !failure) {
    failure = WriteFailure(close_error);
    where = " while closing " + output_path;
  }
  source->Close();
  if (failure) return ReportFailure(console, *failure, where);
  // Nobody saw the dialogue as it was meant to be seen.
  return console.WriteError() ? kExitFailure : kExitOk;
}

int RunInteractive() {
  ReserveStandardStreams();
  IgnoreBrokenPipes();
  std::unique_ptr<Console> console = MakeSystemConsole();
  std::unique_ptr<FileSystem> files = KeepingEdits(MakeSystemFileSystem());
  int status = kExitFailure;
  try {
    status = RunConversion(*console, *files);
  } catch (const std::bad_alloc&) {
    // A line too long for the memory there is: the previous output stays,
    // and the temporary one went with the unwinding.
    const std::string message =
        "prg2zarvo: " + ErrorText(SystemError(ErrorKind::kOutOfMemory)) + "\n";
    StandardError().Write(message.data(), message.size());
  }
  const SystemError console_error = console->WriteError();
  if (console_error) {
    // The console is gone; standard error is the one place left to say so.
    const std::string message = "prg2zarvo: standard output: " + ErrorText(console_error) + "\n";
    StandardError().Write(message.data(), message.size());
  }
  return status;
}

}  // namespace prg2zarvo
