/*
 * Turns each FileResult into text on standard error, a diff on standard output and calls to the
 * report writers, while tallying what the end of the run asks for. Print handles one file from
 * start to end, gathering its text in text_ and keeping the worst severity, the failure flag and
 * the summary up to date across files. Finish follows the last Print and shows the state lines
 * held back until then.
 */
#include "batch/report/result_printer.h"

#include "batch/core/diagnostic.h"
#include "batch/core/file_error.h"

namespace prg2zarvo {

ResultPrinter::ResultPrinter(const std::vector<SourceFile>& files,
                             std::vector<ReportWriter*> writers, const PrinterChoices& choices)
    : files_(files),
      writers_(std::move(writers)),
      progress_(choices.show_progress, files.size()),
      color_(choices.color),
      keep_records_(choices.keep_records),
      shown_(choices.shown),
      each_file_note_(choices.each_file_note),
      output_places_(choices.output_places) {}

// Called before the choice of what is shown, so a diagnostic hidden from standard error still
// raises the worst severity.
void ResultPrinter::Note(const Diagnostic& diagnostic) {
  if (!worst_ || static_cast<int>(diagnostic.severity) > static_cast<int>(*worst_)) {
    worst_ = diagnostic.severity;
  }
}

// Has a side effect: a whole-file note that is held back is counted for FileNoteCounts, so call
// this once for each diagnostic. One below the shown severity returns earlier and is not counted.
bool ResultPrinter::Shows(const Diagnostic& diagnostic) {
  if (static_cast<int>(diagnostic.severity) < static_cast<int>(shown_)) return false;
  if (each_file_note_ || InfoOf(diagnostic.rule).files_phrase.empty()) return true;
  ++file_notes_[static_cast<std::size_t>(diagnostic.rule)];
  return false;
}

std::string ResultPrinter::FileNoteCounts() const {
  std::string text;
  for (const RuleInfo& rule : ReportedRules()) {
    const long count = file_notes_[static_cast<std::size_t>(rule.rule)];
    if (count == 0) continue;
    text += "prg2zarvo: note: " + GroupedNumber(count) + (count == 1 ? " file " : " files ");
    text += std::string(rule.files_phrase) + " [" + std::string(rule.id) + "]\n";
  }
  return text;
}

void ResultPrinter::Print(std::size_t index, FileResult result) {
  progress_.Clear();
  text_.clear();
  for (const std::string& error : result.errors) text_ += error + "\n";
  for (const std::string& message : result.messages) text_ += message + "\n";
  for (const Diagnostic& diagnostic : result.output_diagnostics) {
    Note(diagnostic);
    if (static_cast<int>(diagnostic.severity) >= static_cast<int>(shown_)) {
      AppendDiagnostic(result.output_path, diagnostic, text_, color_);
      text_ += '\n';
    }
  }
  if (work_listing_) {
    for (const Diagnostic& item : OpenItemDiagnostics(result)) {
      Note(item);
      if (static_cast<int>(item.severity) < static_cast<int>(shown_)) continue;
      AppendDiagnostic(result.output_path, item, text_, color_);
      text_ += '\n';
    }
    const std::string state = FileStateLine(result);
    if (states_shown_ && !state.empty()) states_ += state + "\n";
  }
  for (const ResultObserver& observer : observers_) observer(files_[index], result);
  for (ReportWriter* writer : writers_) writer->BeginFile(result);
  output_lines_.Reset(result);
  const bool output_places = output_places_ && !result.output_path.empty();
  DiagnosticLog::Reader reader(result.diagnostics);
  Diagnostic diagnostic;
  while (reader.Next(&diagnostic)) {
    // Decoding changes the diagnostic in place, so it comes before the printed text and the
    // reports take the message.
    if (result.diagnostics.quotes_non_ascii()) DecodeMessage(*result.code_page, diagnostic);
    Note(diagnostic);
    if (Shows(diagnostic)) {
      AppendDiagnostic(result.path, diagnostic, text_, color_);
      const long output_line = output_places ? output_lines_.Of(diagnostic) : 0;
      if (output_line > 0) AppendOutputPlace(result.output_path, output_line, text_);
      text_ += '\n';
    }
    for (ReportWriter* writer : writers_) writer->AddDiagnostic(diagnostic);
    // A file with very many diagnostics is printed in pieces, which bounds the memory text_ takes.
    if (text_.size() >= kDefaultSpillMemory) {
      PrintError(text_);
      text_.clear();
    }
  }
  // A read error ends the loop as the end of the log does. The diagnostics not read are lost to
  // the reports too, so the run counts as failed.
  if (reader.error()) {
    text_ += FormatFileError(SpillBuffer::Directory(), ErrorText(reader.error())) + "\n";
    failed_ = true;
  }
  for (ReportWriter* writer : writers_) writer->EndFile();
  if (!result.page_error.empty()) {
    text_ += result.page_error + "\n";
    failed_ = true;
  }
  // The rest of the text goes out before the diff, so the file's messages precede it.
  PrintError(text_);
  PrintDiff(result);
  const SourceFile& file = files_[index];
  if (result.status == FileStatus::kFailed || result.status == FileStatus::kSkipped ||
      result.status == FileStatus::kConflict) {
    failed_ = true;
  }
  FileRecord record = RecordOf(result);
  summary_.Add(record);
  // The record is moved from here, so the summary has to take it first.
  if (keep_records_) records_.push_back(std::move(record));
  progress_.Show(index + 1, file.path);
}

void ResultPrinter::PrintDiff(const FileResult& result) {
  if (result.diff.empty()) return;
  // A failed write to standard output is reported once, at the end.
  bool refused = false;
  const SystemError error = result.diff.CopyTo(standard_output_, &refused);
  // `refused` tells a standard output that would not take the bytes from a diff that could not be
  // read back; the latter alone is reported here.
  if (error && !refused) {
    PrintError(FormatFileError(SpillBuffer::Directory(), ErrorText(error)) + "\n");
    failed_ = true;
  }
}

void ResultPrinter::Finish() {
  progress_.Clear();
  PrintError(states_);
  summary_.Finish();
}

}  // namespace prg2zarvo
