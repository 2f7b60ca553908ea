// What a batch run knows of one file once its job is done: the status it
// ended in, its diagnostics, diff and work items, and the files it has yet
// to put in place. Every layer above the job reads results; only the job
// makes them.
#ifndef PRG2ZARVO_BATCH_CORE_FILE_RESULT_H_
#define PRG2ZARVO_BATCH_CORE_FILE_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/core/code_page.h"
#include "batch/core/diagnostic.h"
#include "batch/core/diagnostic_log.h"
#include "batch/core/item_places.h"
#include "batch/core/spill.h"
#include "batch/core/work_item.h"
#include "platform/file.h"
#include "platform/staged_file.h"
#include "state/manifest.h"

namespace prg2zarvo {

enum class FileStatus {
  kConverted,  // the output was written (or, with --dry-run, would be)
  kUnchanged,  // the output already held exactly the conversion
  kEdited,     // edited by hand, and the new conversion is the text it was edited from: kept
  kMerged,     // edited by hand: the new conversion's changes merged into it
  kConflict,   // edited by hand where the new conversion changed it too: both written,
               // marked (or it still holds such marks)
  kSkipped,    // not overwritten: a link in its place, or --no-merge, or no merge is
               // possible (or the source is a link that is not followed)
  kOrphaned,   // an output prg2zarvo wrote whose source is gone: kept as it is
  kFailed,     // the file could not be read, converted or written
};

// "converted", "unchanged", "edited", "merged", "conflict", "skipped",
// "orphaned" or "failed": the status as reports and the summary name it.
std::string_view StatusName(FileStatus status);
// How the review site names it ("converted", "unchanged", "edited by hand,
// kept", "edits merged", "merge conflict", "not overwritten", "orphaned: its
// source is gone", "failed").
std::string_view StatusText(FileStatus status);

// An output as its job found it before converting: what must still stand
// there when the new output is put in place, or a person changed it in the
// meantime.
struct OutputSeen {
  bool exists = false;
  FileInfo info;  // when it exists; a link is described itself
  // The content hash of a regular file.
  std::optional<std::uint64_t> hash;
};

// A region of an output between conflict marks, markers included.
struct ConflictRegion {
  long line = 0;     // of the "<<<<<<< " line, from 1
  std::string text;  // its lines, each ended by a line feed, in the output's code page
  bool cut = false;  // it holds more lines than `text`
};

// What a job hands to the printer. Its diagnostics and diff are kept in
// spill buffers, so a result costs a bounded amount of memory whatever the
// size of its file. Moves, does not copy.
struct FileResult {
  explicit FileResult(std::size_t spill_memory = kDefaultSpillMemory)
      : diagnostics(spill_memory), diff(spill_memory), item_places(spill_memory) {}

  std::string path;              // the source, as shown
  std::string output_path;       // empty for standard output
  std::string output_directory;  // as SourceFile names it
  FileStatus status = FileStatus::kFailed;
  // "prg2zarvo: PATH: reason" lines for a failed or skipped file.
  std::vector<std::string> errors;
  // "prg2zarvo: PATH: ..." lines that tell what became of a file, no failure.
  std::vector<std::string> messages;
  DiagnosticLog diagnostics;
  long lines_read = 0;
  long lines_written = 0;
  bool lf_line_ends = false;
  // The code page the file's program text is shown in, with the messages of
  // its diagnostics; never null.
  const CodePage* code_page = &DefaultCodePage();
  SpillBuffer diff;  // with --diff
  // With --html: the file's review page was written, or the error line that
  // tells why it could not be.
  bool has_page = false;
  std::string page_error;
  // With --html: the placeholder lines among the lines written.
  long placeholders = 0;
  // What to record in the output directory's manifest, if anything: the
  // hash of the output's base, and whether the output holds the conflicts
  // of a merge.
  std::optional<ManifestRecord> record;
  // Warning lines and placeholders in the output as the run leaves it (as
  // it would, in a dry run); unset when there is no output to count in.
  std::optional<long> work_left;
  // The work items of the conversion (in --status, of converting the source
  // again), each found in the output as the run leaves it; work_left counts
  // the open ones.
  std::vector<WorkItem> work_items;
  // Where the conversion wrote each item, kept instead of the items when
  // nothing lists them and the output is the conversion as written.
  ItemPlaces item_places;
  // Diagnostics about the output itself, at its own lines (merge notes and
  // conflicts), printed with output_path; they name the kept copy, which
  // CommitOutputs chooses.
  std::vector<Diagnostic> output_diagnostics;
  // A conflict's regions, as the output holds them (for its review page).
  std::vector<ConflictRegion> conflict_regions;
  // The text the output was generated from (the new conversion), to put in
  // the state folder with the output; null when the base stays as it is.
  std::unique_ptr<StagedFile> pending_base;
  // A copy of the edited output, to keep beside it before it is replaced
  // (as NAME.~N~); null when nothing is replaced that a person wrote.
  std::unique_ptr<StagedFile> pending_kept;
  // The complete new output, not yet renamed over output_path (see
  // CommitOutputs); null when there is nothing to rename.
  std::unique_ptr<StagedFile> pending_output;
  // What the pending output may replace; unset with --force, which
  // replaces whatever is there.
  std::optional<OutputSeen> replaces;
};

// Whether `result` has files to put in place (see CommitOutputs).
inline bool HasPendingFiles(const FileResult& result) {
  return result.pending_output || result.pending_base;
}

// The conflict regions of a text with conflict marks: each from its
// "<<<<<<< " line to its ">>>>>>> " line (or the end), the first line's
// number and the lines, at most kShownConflictLines of each.
inline constexpr std::size_t kShownConflictLines = 200;
std::vector<ConflictRegion> ConflictRegionsOf(std::string_view text);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_FILE_RESULT_H_
