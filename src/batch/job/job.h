// One file of a batch run: opening and reading its source, converting it
// with its diagnostics, diff and review page, deciding what becomes of the
// output (written, kept as edited, merged with the edits, refused), or with
// --status only reporting that, and putting the output in place safely.
#ifndef PRG2ZARVO_BATCH_JOB_JOB_H_
#define PRG2ZARVO_BATCH_JOB_JOB_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "batch/collect/work_items.h"
#include "batch/config/discovery.h"
#include "batch/config/options.h"
#include "batch/core/diagnostic.h"
#include "batch/core/diagnostic_log.h"
#include "batch/core/file_result.h"
#include "batch/core/spill.h"
#include "batch/state/output_state.h"
#include "platform/disk.h"
#include "platform/file.h"
#include "platform/temporary_file.h"
#include "state/manifest.h"

namespace prg2zarvo {

// One file's review page, drawn as the file is converted: it watches the
// lines of the conversion and is written once the file is decided.
class FilePage : public LineObserver {
 public:
  // Placeholder lines among the lines written.
  virtual long placeholders() const = 0;
  // The failure to keep what the page shows, if any.
  virtual SystemError error() const = 0;
  // Writes the page of `result`, converted as this page saw it. Returns ""
  // or the error line that tells why it could not be written.
  virtual std::string Write(const FileResult& result, bool dry_run) = 0;
};

// Where the pages of the files a job converts go (the review site of
// --html): a job asks it for each file's page, so that the job never knows
// how a page is drawn.
class FilePages {
 public:
  virtual ~FilePages() = default;
  // A new page for one file, keeping at most `spill_memory` bytes in memory
  // and showing program text decoded from `code_page`, which must outlive it.
  virtual std::unique_ptr<FilePage> StartPage(std::size_t spill_memory,
                                              const CodePage& code_page) const = 0;
};

// What every job shares; nothing in it changes while jobs run.
struct JobContext {
  const Options* options = nullptr;
  // The identity of every source: no output may replace one.
  const std::set<FileId>* source_ids = nullptr;
  // The manifests of the output directories.
  const OutputStates* states = nullptr;
  // Permission bits of a new file (0666 less the umask); an output gets
  // those of them its source has.
  unsigned new_file_mode = 0644;
  // The outputs whose sources are gone (see FindOrphans): a new output
  // may be one of them renamed, and carry its edits; null for none.
  const std::vector<SourceFile>* orphans = nullptr;
  // With --html: where each converted file's review page goes; null otherwise.
  const FilePages* pages = nullptr;
  // Bytes of diagnostics, diff or page text a job keeps in memory (each)
  // before the rest goes to a temporary file.
  std::size_t spill_memory = kDefaultSpillMemory;
  // Threads that may convert the lines of one file side by side, once the
  // file has proved large (see RunConversionLoop), unless --diff or --html
  // needs them in order; 1 converts every file line by line.
  int threads_per_file = 1;
};

// Converts `file`. Safe to run for several files at once on different
// threads. A new output is left complete in a temporary file beside its
// target (FileResult::pending_output) for CommitOutputs.
FileResult ConvertFile(const SourceFile& file, const JobContext& context);

// Puts the pending outputs of `results` in place: first every one's bytes
// are flushed to disk, then for each the kept copy of an edited output is
// given a name of its own beside it, the output is renamed over its target,
// its base over the old base, and it is recorded in `states`, so that after
// a crash an output and a base each hold either their old bytes or all of
// their new ones, and no edit is lost. An output whose target changed since its job looked
// at it (a person edited it meanwhile) is not put in place: its result
// becomes skipped. A result whose output cannot be put in place becomes
// failed (its diagnostics and diff dropped, nothing recorded; its review
// page, written before, still shows the conversion). Every file operation
// goes through `disk`, whose staged files the results hold. Returns the
// output directories renamed into, for the caller to make the renames
// themselves durable.
std::vector<RootedPath> CommitOutputs(const std::vector<FileResult*>& results, OutputStates& states,
                                      Disk& disk);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_JOB_JOB_H_
