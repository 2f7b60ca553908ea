#include "batch/job/job.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "batch/collect/diff.h"
#include "batch/collect/ordered_diagnostics.h"
#include "batch/collect/source_tap.h"
#include "batch/core/byte_order_mark.h"
#include "batch/core/file_error.h"
#include "batch/core/line_feed_text.h"
#include "batch/core/hashing_sink.h"
#include "batch/core/name_quoting.h"
#include "batch/core/three_way_merge.h"
#include "batch/core/work_left.h"
#include "batch/state/merge_text.h"
#include "batch/state/output_decision.h"
#include "batch/state/rename_detection.h"
#include "convert/conversion_loop.h"
#include "convert/line_reader.h"
#include "platform/directory.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/standard_streams.h"
#include "state/content_hash.h"
#include "state/kept_copies.h"

namespace prg2zarvo {

namespace {

// A failed file reports its error alone: what it found and what it staged
// to write are dropped (the caller discards its own temporary output).
void MarkFailed(FileResult& result, const std::string& path, const std::string& reason) {
  result.status = FileStatus::kFailed;
  result.errors.push_back(FormatFileError(path, reason));
  result.diagnostics.Clear();
  result.diff.Clear();
  result.record.reset();
  result.output_diagnostics.clear();
  result.pending_base.reset();
  result.pending_kept.reset();
}

const FileSettings kDefaultSettings;
constexpr std::size_t kChunk = 1 << 16;
constexpr char kStandardOutputName[] = "standard output";
// A new output goes to disk while it is written, this many bytes at a time,
// so that the flush before its rename does not wait for all of it.
constexpr std::size_t kWritebackInterval = 8 << 20;
// The most of an output, its base and its new conversion a merge reads.
constexpr std::size_t kMergeLimit = std::size_t{1} << 30;
// What a line that begins a conflict starts with.
constexpr std::string_view kConflictStart = "<<<<<<< ";

// Whether the input ahead of its end (the physical end or an end-of-file
// mark) is line-feed text: it holds a line feed and no carriage return.
// Reads `source` from where it stands up to the first carriage return or the
// end, in chunks. When `copy` is not null, every byte read is also written
// to it.
SystemError ScanForLineFeedText(ByteSource& source, File* copy, bool* line_feed_text) {
  *line_feed_text = false;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  LineFeedTextScan scan;
  for (;;) {
    const long n = source.Read(buffer.get(), kChunk);
    if (n < 0) return FailureOf(source);
    if (n == 0) break;
    const std::size_t size = static_cast<std::size_t>(n);
    if (copy != nullptr && !copy->Write(buffer.get(), size)) return FailureOf(*copy);
    scan.Add(std::string_view(buffer.get(), size));
    if (scan.decided() && copy == nullptr) break;
  }
  *line_feed_text = scan.line_feed_text();
  return SystemError();
}

// Whether `source`, from where it stands to its end, is text in UTF-8.
SystemError ScanForUtf8(ByteSource& source, bool* utf8) {
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  Utf8Detector detector;
  for (;;) {
    const long n = source.Read(buffer.get(), kChunk);
    if (n < 0) return FailureOf(source);
    if (n == 0) break;
    detector.Add(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
  }
  *utf8 = detector.HoldsUtf8();
  return SystemError();
}

// Hashes `source` from where it stands to its end; given `work_left`, counts
// the work left in it, and given `conflicts`, tells whether it may hold a
// conflict's start.
SystemError HashFile(ByteSource& source, std::uint64_t* hash, long* work_left = nullptr,
                     bool* conflicts = nullptr) {
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  ContentHash content;
  WorkLeftCounter counter;
  // The end of the piece before, where a conflict's start may begin.
  std::string carry;
  if (conflicts != nullptr) *conflicts = false;
  for (;;) {
    const long n = source.Read(buffer.get(), kChunk);
    if (n < 0) return FailureOf(source);
    if (n == 0) break;
    const std::string_view piece(buffer.get(), static_cast<std::size_t>(n));
    content.Update(piece);
    if (work_left != nullptr) counter.Add(piece);
    if (conflicts != nullptr && !*conflicts) {
      carry += piece.substr(0, kConflictStart.size());
      *conflicts = carry.find(kConflictStart) != std::string::npos ||
                   piece.find(kConflictStart) != std::string_view::npos;
      carry.assign(piece.substr(piece.size() - std::min(piece.size(), kConflictStart.size())));
    }
  }
  *hash = content.Digest();
  if (work_left != nullptr) *work_left = counter.Finish();
  return SystemError();
}

// Reads `source` from its start to its end into `text`.
SystemError ReadWhole(DiskFile& source, std::string* text) {
  text->clear();
  SystemError error = source.Seek(0);
  if (error) return error;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    const long n = source.Read(buffer.get(), kChunk);
    if (n < 0) return FailureOf(source);
    if (n == 0) return SystemError();
    if (text->size() + static_cast<std::size_t>(n) > kMergeLimit) {
      return SystemError(ErrorKind::kTooLarge);
    }
    text->append(buffer.get(), static_cast<std::size_t>(n));
  }
}

// The numbers of the lines of `text` that begin a conflict, from 1.
std::vector<long> ConflictLines(std::string_view text) {
  std::vector<long> lines;
  long line = 1;
  // A byte-order mark stands ahead of the first line, not in it.
  for (std::size_t at = StartsWithByteOrderMark(text) ? kUtf8ByteOrderMark.size() : 0;
       at < text.size();) {
    if (text.compare(at, kConflictStart.size(), kConflictStart) == 0) lines.push_back(line);
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
    ++line;
  }
  return lines;
}

// The diagnostic about an output at its LINE.
Diagnostic OutputDiagnostic(Rule rule, long line) {
  Diagnostic diagnostic;
  diagnostic.line = line;
  diagnostic.column = 1;
  diagnostic.rule = rule;
  diagnostic.severity = InfoOf(rule).severity;
  diagnostic.message = std::string(InfoOf(rule).short_description);
  return diagnostic;
}

// Whether two descriptions of a file show the same contents: the same
// file, of the same size, neither written nor changed in between.
bool SameContentsSeen(const FileInfo& a, const FileInfo& b) {
  return a.id == b.id && a.kind == b.kind && a.size == b.size && a.modified_ns == b.modified_ns &&
         a.changed_ns == b.changed_ns;
}

// Whether NAME in `folder` still holds what `seen` describes.
bool StillAsSeen(Disk& disk, const DiskFolder& folder, const std::string& name,
                 const OutputSeen& seen) {
  FileInfo now;
  const SystemError error = disk.Describe(folder, name, &now);
  if (error) return !seen.exists && error.kind() == ErrorKind::kNotFound;
  if (!seen.exists) return false;
  if (SameContentsSeen(now, seen.info)) return true;
  if (!seen.hash || now.kind != FileKind::kRegular) return false;
  // Written again, perhaps with the same bytes (an editor saving a file it
  // did not change): the bytes decide.
  std::unique_ptr<DiskFile> file;
  std::uint64_t hash = 0;
  if (disk.OpenToRead(folder, name, &file) || HashFile(*file, &hash)) return false;
  return hash == *seen.hash;
}

class Job {
 public:
  Job(const SourceFile& file, const JobContext& context)
      : file_(file),
        options_(*context.options),
        settings_(file.settings != nullptr ? *file.settings : kDefaultSettings),
        context_(context),
        result_(context.spill_memory) {
    result_.path = file.path;
    result_.output_path = file.output_path;
    result_.output_directory = file.output_directory;
  }

  FileResult Run() {
    // A code page set for the file is its code page, whether or not its text
    // is ever decoded.
    if (settings_.code_page != nullptr) result_.code_page = settings_.code_page;
    if (!file_.error.empty()) {
      Fail(file_.error_path.empty() ? file_.path : file_.error_path, file_.error);
      return std::move(result_);
    }
    if (file_.orphaned) {
      ReportOrphan();
      return std::move(result_);
    }
    if (!file_.skipped.empty()) {
      result_.status = FileStatus::kSkipped;
      result_.errors.push_back(FormatFileError(file_.path, file_.skipped));
      return std::move(result_);
    }
    if (!file_.standard_input && context_.states != nullptr &&
        context_.states->Unusable(file_.output_directory)) {
      Fail(file_.output_path, "not written: the state of its directory cannot be read");
      return std::move(result_);
    }
    if (options_.command == Command::kStatus) {
      ReportStatus();
      if (result_.status != FileStatus::kFailed && result_.status != FileStatus::kSkipped) {
        FindStatusItems();
      }
      return std::move(result_);
    }
    if (!OpenSource()) return std::move(result_);
    if (!file_.standard_input && !CheckExistingOutput()) return std::move(result_);
    if (!ChooseLineEnds()) return std::move(result_);
    if (!TakeByteOrderMark()) return std::move(result_);
    // The review page shows program text line by line as it is converted;
    // everything else only once the file is.
    if (page_wanted() && !ChooseCodePage()) return std::move(result_);
    if (!OpenOutput()) return std::move(result_);
    if (!Convert()) return std::move(result_);
    if (!page_wanted() && result_.diagnostics.quotes_non_ascii() && !ChooseCodePage()) {
      return std::move(result_);
    }
    Finish();
    PlaceWorkItems();
    if (page_ && result_.status != FileStatus::kFailed) WritePage();
    return std::move(result_);
  }

 private:
  void Fail(const std::string& path, const std::string& reason) {
    MarkFailed(result_, path, reason);
    if (temporary_) temporary_->Discard();
  }

  RootedPath OutputPlace() const { return file_.output_place.Below(file_.output_name); }

  bool OpenSource() {
    if (file_.standard_input) {
      source_ = std::make_unique<File>(StandardInput());
    } else {
      const SystemError error =
          disk().OpenToRead(file_.source_place, FileAccess::kRead, file_.source_links, &source_);
      if (error) {
        Fail(file_.path, ErrorText(error));
        return false;
      }
    }
    input_ = source_.get();
    const SystemError error = source_->Info(&source_info_);
    if (error) {
      Fail(file_.path, ErrorText(error));
      return false;
    }
    if (source_info_.kind == FileKind::kDirectory) {
      Fail(file_.path, ErrorText(SystemError(ErrorKind::kIsDirectory)));
      return false;
    }
    // A device would be read without end; standard input is taken as it
    // comes.
    if (!file_.standard_input && source_info_.kind != FileKind::kRegular &&
        source_info_.kind != FileKind::kPipe) {
      Fail(file_.path, "not a regular file or a pipe");
      return false;
    }
    source_is_regular_ = source_info_.kind == FileKind::kRegular;
    return true;
  }

  bool CheckExistingOutput() {
    // The output's directory is opened once for everything the job does
    // in it; a missing one is made when the output is written.
    SystemError error =
        disk().OpenFolder(file_.output_place, FileAccess::kNamesIn, &output_directory_);
    if (error.kind() == ErrorKind::kNotFound) return true;
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return false;
    }
    const std::string& name = file_.output_name;
    // Opened without waiting, so that a FIFO in the output's place cannot
    // hang the job, and without following a link, which prg2zarvo never
    // writes and so never takes for an output of its own.
    std::unique_ptr<DiskFile> existing;
    error = disk().OpenToRead(*output_directory_, name, &existing);
    if (error.kind() == ErrorKind::kNotFound) return true;
    if (error.kind() == ErrorKind::kSymbolicLink) {
      error = disk().Describe(*output_directory_, name, &seen_.info);
      seen_.exists = !error;
    } else if (!error) {
      error = existing->Info(&seen_.info);
      seen_.exists = true;
    }
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return false;
    }
    // Replacing a link to a source would not write the source, but the
    // link was made to reach it: the output is refused as the source is.
    FileInfo reached;
    const bool link_to_a_file = seen_.info.kind == FileKind::kSymbolicLink &&
                                !disk().DescribeReached(*output_directory_, name, &reached);
    if (context_.source_ids->count(link_to_a_file ? reached.id : seen_.info.id) > 0) {
      Fail(file_.output_path, "not written: it is a source file");
      return false;
    }
    if (seen_.info.kind == FileKind::kDirectory) {
      Fail(file_.output_path, ErrorText(SystemError(ErrorKind::kIsDirectory)));
      return false;
    }
    if (seen_.info.kind == FileKind::kSymbolicLink) return true;
    if (seen_.info.kind != FileKind::kRegular) {
      Fail(file_.output_path, "not written: it is not a regular file");
      return false;
    }
    std::uint64_t hash = 0;
    long work_left = 0;
    error = HashFile(*existing, &hash, &work_left, &seen_conflicts_);
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return false;
    }
    seen_.hash = hash;
    seen_work_left_ = work_left;
    result_.work_left = work_left;
    return true;
  }

  bool page_wanted() const { return context_.pages != nullptr; }

  // The code page set for the file, or UTF-8 when the file is in it, else
  // the default. The input is read for it from its start and left there, as
  // long as it can be read again: a pipe read by the DOS line rules is not
  // copied, and is shown in the default code page.
  bool ChooseCodePage() {
    if (byte_order_mark_) return true;
    if (settings_.code_page != nullptr) {
      result_.code_page = settings_.code_page;
      return true;
    }
    if (!source_is_regular_ && input_ != &spool_) return true;
    std::uint64_t position = 0;
    bool utf8 = false;
    SystemError error = input_->Position(&position);
    if (!error) error = input_->Seek(input_start_);
    if (!error) error = ScanForUtf8(*input_, &utf8);
    if (!error) error = input_->Seek(position);
    if (error) {
      Fail(file_.path, ErrorText(error));
      return false;
    }
    if (utf8) result_.code_page = &Utf8CodePage();
    return true;
  }

  // A UTF-8 byte-order mark at the start of the source is taken off it, to
  // be written back at the start of the output, so that the first line is
  // read behind it; its file is UTF-8. An input that can be read only once
  // (a pipe read by the DOS line rules) is read as it comes.
  bool TakeByteOrderMark() {
    if (!source_is_regular_ && input_ != &spool_) return true;
    char head[kUtf8ByteOrderMark.size()];
    std::size_t got = 0;
    while (got < sizeof head) {
      const long n = input_->Read(head + got, sizeof head - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    byte_order_mark_ = std::string_view(head, got) == kUtf8ByteOrderMark;
    if (byte_order_mark_) {
      result_.code_page = &Utf8CodePage();
      return true;
    }
    const SystemError error = input_->error() ? input_->error() : input_->Seek(input_start_);
    if (error) {
      Fail(file_.path, ErrorText(error));
      return false;
    }
    return true;
  }

  bool ChooseLineEnds() {
    if (source_is_regular_) {
      const SystemError error = source_->Position(&input_start_);
      if (error) {
        Fail(file_.path, ErrorText(error));
        return false;
      }
    }
    if (settings_.dos_line_ends) return true;
    bool line_feed_text = false;
    if (source_is_regular_) {
      SystemError error = ScanForLineFeedText(*source_, nullptr, &line_feed_text);
      if (!error) error = source_->Seek(input_start_);
      if (error) {
        Fail(file_.path, ErrorText(error));
        return false;
      }
    } else {
      // A pipe can be read only once: it is copied to an unnamed file while
      // it is scanned, and converted from there.
      const std::string directory = TemporaryDirectory();
      SystemError error = OpenUnnamedFile(directory, "prg2zarvo-input", &spool_);
      if (error) {
        Fail(directory, ErrorText(error));
        return false;
      }
      error = ScanForLineFeedText(*source_, &spool_, &line_feed_text);
      if (error) {
        // The copy is bounded by the room its directory has: say so when
        // that ran out.
        Fail(file_.path, spool_.error()
                             ? "cannot keep a copy of it in " + directory + ": " + ErrorText(error)
                             : ErrorText(error));
        return false;
      }
      error = spool_.Seek(0);
      if (error) {
        Fail(file_.path, ErrorText(error));
        return false;
      }
      input_ = &spool_;
    }
    result_.lf_line_ends = line_feed_text;
    return true;
  }

  // Whether the output was changed since prg2zarvo recorded it (or was
  // never recorded): the new conversion may have to be merged with it.
  bool MayBeEdited() const { return prg2zarvo::MayBeEdited(SeenFacts()); }

  // What the decision of the output starts from: the output as it was
  // seen and what the state recorded of it.
  OutputFacts SeenFacts() const {
    OutputFacts facts;
    facts.exists = seen_.exists;
    facts.link = seen_.info.kind == FileKind::kSymbolicLink;
    facts.hash = seen_.hash;
    facts.recorded = RecordedHash();
    facts.may_hold_conflicts = RecordedConflict() && seen_conflicts_;
    return facts;
  }

  DecisionSettings RunDecisionSettings() const {
    DecisionSettings settings;
    settings.status = options_.command == Command::kStatus;
    settings.force = options_.force;
    settings.no_merge = options_.no_merge;
    return settings;
  }

  bool OpenOutput() {
    if (options_.dry_run) {
      // A dry run keeps the conversion in a file without a name when it may
      // be merged: the merge needs its bytes.
      if (!MayBeEdited() || options_.no_merge || options_.force) return true;
      const std::string directory = TemporaryDirectory();
      const SystemError error = OpenUnnamedFile(directory, "prg2zarvo-conversion", &dry_copy_);
      if (error) {
        Fail(directory, ErrorText(error));
        return false;
      }
      output_ = &dry_copy_;
      return true;
    }
    if (file_.standard_input) {
      standard_output_ = StandardOutput();
      output_ = &standard_output_;
      return true;
    }
    if (output_directory_ == nullptr) {
      const SystemError error = disk().MakeDirectories(file_.output_place, &output_directory_);
      if (error) {
        Fail(file_.output_directory.empty() ? "." : file_.output_directory, ErrorText(error));
        return false;
      }
    }
    const SystemError error =
        disk().StartStaging(OutputPlace(), output_directory_.get(), &temporary_);
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return false;
    }
    output_ = &temporary_->file();
    return true;
  }

  bool Convert() {
    const LineEnds line_ends = result_.lf_line_ends ? LineEnds::kLineFeed : LineEnds::kDos;
    const std::string_view line_end = result_.lf_line_ends ? "\n" : "\r\n";
    // The diff shows every byte of the source: it sees them through a tap.
    std::unique_ptr<SourceTap> tap;
    if (options_.diff && !items_only_) tap = std::make_unique<SourceTap>(*input_, line_ends);
    LineReader reader(tap ? static_cast<ByteSource&>(*tap) : *input_, line_ends);
    sink_ = std::make_unique<HashingSink>(output_);
    if (temporary_) sink_->set_writeback_interval(kWritebackInterval);
    if (byte_order_mark_ && !sink_->Write(kUtf8ByteOrderMark.data(), kUtf8ByteOrderMark.size())) {
      Fail(file_.output_path, ErrorText(output_->error()));
      return false;
    }
    // On a full disk an output that is already up to date needs no room:
    // the conversion goes on being hashed to find out.
    if (temporary_ && seen_.hash) sink_->set_hash_on_full_disk(true);
    // Fingerprints are shown only in a SARIF report.
    // Converting only to find the work items, the diagnostics are not kept.
    DiagnosticLog unkept;
    OrderedDiagnostics diagnostics(
        items_only_ ? unkept : result_.diagnostics,
        WantsFingerprints() && !items_only_ ? Fingerprints::kFull : Fingerprints::kNone,
        settings_.selection);
    item_collector_.set_keep_items(ItemsMayBeRead());
    // Printed diagnostics name where their items were written; a run that
    // lists no items keeps only those places.
    if (!items_only_ && !ItemsListed() && !options_.dry_run && !file_.standard_input) {
      item_collector_.set_places(&result_.item_places);
    }
    diagnostics.AddOrderedObserver(&item_collector_);
    std::unique_ptr<DiffBuilder> diff;
    if (tap) {
      diff = std::make_unique<DiffBuilder>(file_.path, file_.output_path, *tap, line_end,
                                           result_.diff, context_.spill_memory);
      if (byte_order_mark_) diff->Lead(kUtf8ByteOrderMark);
      diagnostics.AddObserver(diff.get());
    }
    // With --html the rows of the file's page are rendered line by line and
    // kept in a spill buffer until the page is written.
    if (context_.pages != nullptr) {
      page_ = context_.pages->StartPage(context_.spill_memory, *result_.code_page);
      diagnostics.AddObserver(page_.get());
    }
    if (result_.lf_line_ends && !reader.AtEnd()) diagnostics.AddFileNote(Rule::kLfLineEnds);
    if (byte_order_mark_ && !reader.AtEnd()) diagnostics.AddFileNote(Rule::kByteOrderMark);

    ConversionLoopOptions loop;
    // The diff and the page see the lines one by one, in order; the work
    // items see each batch's lines in order once it is converted.
    loop.threads = diff || page_ ? 1 : context_.threads_per_file;
    loop.line_end = line_end;
    loop.converter.abbreviations =
        settings_.expand_abbreviations ? Abbreviations::kExpand : Abbreviations::kReport;
    loop.converter.tab_indent =
        settings_.translate_tab_indent ? TabIndent::kTranslate : TabIndent::kReport;
    const ConversionLoopOutcome outcome = RunConversionLoop(
        reader, *sink_, loop,
        [&diagnostics](OutputSink& lines) { return diagnostics.MakeSink(lines); });

    const std::string output_name =
        file_.standard_input ? std::string(kStandardOutputName) : file_.output_path;
    // A failed read is what is reported, unless a write failed while lines
    // were still converted and so stopped the reading: a failed final flush
    // comes after it.
    if (outcome.read_error && (!outcome.write_error || outcome.failed_line == 0)) {
      Fail(file_.path, ErrorText(outcome.read_error));
      return false;
    }
    if (outcome.write_error) {
      Fail(output_name, ErrorText(outcome.write_error));
      return false;
    }
    SystemError spill_error = diff ? diff->Finish() : SystemError();
    if (tap && tap->failed()) {
      Fail(file_.path, ErrorText(FailureOf(*tap)));
      return false;
    }
    item_ledger_ = item_collector_.TakeLedger();
    if (!spill_error) spill_error = item_ledger_.error();
    if (!spill_error) spill_error = result_.item_places.error();
    if (!spill_error) spill_error = result_.diff.error();
    if (!spill_error) spill_error = result_.diagnostics.error();
    if (!spill_error && page_) spill_error = page_->error();
    if (spill_error) {
      Fail(SpillBuffer::Directory(), ErrorText(spill_error));
      return false;
    }
    if (source_is_regular_ && SourceChanged()) {
      Fail(file_.path, "changed while being converted");
      return false;
    }
    if (ItemsListed() && !LoadItems()) return false;
    if (items_only_) return true;
    result_.lines_read = outcome.lines;
    result_.lines_written = outcome.lines_written;
    return true;
  }

  // --status: the work items of converting the source again, found in the
  // output as it stands; with --html, the file's page shows them.
  void FindStatusItems() {
    items_only_ = true;
    output_ = nullptr;
    if (!OpenSource() || !ChooseLineEnds()) return;
    if (page_wanted() && !ChooseCodePage()) return;
    if (!Convert()) return;
    PlaceWorkItems();
    if (page_ && result_.status != FileStatus::kFailed) WritePage();
  }

  // The work left: the conversion's items found in the output as the run
  // leaves it (the conversion itself, unless an edit was kept or merged).
  void PlaceWorkItems() {
    if (result_.status == FileStatus::kFailed || items_placed_) return;
    std::vector<WorkItem>& items = result_.work_items;
    if (!items_only_ &&
        (result_.status == FileStatus::kConverted || result_.status == FileStatus::kUnchanged)) {
      for (WorkItem& item : items) item.line = item.output_line;
      result_.work_left = static_cast<long>(item_ledger_.size());
      return;
    }
    if (!LoadItems()) return;
    // An output that is no regular file is not read: its count stays.
    if (!seen_.hash) return;
    std::unique_ptr<DiskFile> existing;
    std::string text;
    if (disk().OpenToRead(*output_directory_, file_.output_name, &existing) ||
        ReadWhole(*existing, &text)) {
      return;
    }
    result_.work_left = PlaceItems(items, text);
  }

  // Whether the source was written while it was read: its conversion may
  // hold parts of two versions.
  bool SourceChanged() const {
    FileInfo now;
    if (source_->Info(&now)) return true;
    return now.size != source_info_.size || now.modified_ns != source_info_.modified_ns;
  }

  // Whether something lists the conversion's items: a report, the file's
  // page, --status. Else only their number is wanted, unless a merge
  // places them.
  bool ItemsListed() const {
    return items_only_ || page_wanted() || !options_.reports.empty();
  }

  // Whether the items may be read back: to be listed, or to be found in an
  // output there already (edited by hand, merged) or in one that an
  // orphan's edits are carried into. Else only their number is kept.
  bool ItemsMayBeRead() const {
    return ItemsListed() || seen_.exists ||
           (context_.orphans != nullptr && !context_.orphans->empty());
  }

  // Reads the conversion's items back from their ledger, once.
  bool LoadItems() {
    if (items_loaded_) return true;
    items_loaded_ = true;
    const SystemError error = item_ledger_.ReadAll(&result_.work_items);
    if (error) {
      Fail(SpillBuffer::Directory(), ErrorText(error));
      return false;
    }
    return true;
  }

  bool WantsFingerprints() const {
    for (const ReportRequest& report : options_.reports) {
      if (report.format == ReportFormat::kSarif) return true;
    }
    return false;
  }

  void Finish() {
    result_.status = FileStatus::kConverted;
    // The conversion's work left is its items, open as it wrote them.
    result_.work_left = static_cast<long>(item_ledger_.size());
    if (file_.standard_input) return;
    const std::uint64_t new_hash = sink_->Digest();
    OutputFacts facts = SeenFacts();
    facts.converted = new_hash;
    OutputDecision decision = DecideOutput(facts, RunDecisionSettings());
    if (decision.action == OutputAction::kUnchanged) {
      result_.status = FileStatus::kUnchanged;
      // Its base is the conversion too; one missing is made now.
      if (temporary_ && (RecordedHash() != new_hash || !BaseExists()) &&
          !StageBaseFrom(temporary_->file())) {
        return;
      }
      if (temporary_) temporary_->Discard();
      RecordUnlessKnown(new_hash);
      return;
    }
    if (sink_->full_disk_error()) {
      Fail(file_.output_path, ErrorText(sink_->full_disk_error()));
      return;
    }
    std::string base;
    std::vector<long> conflict_lines;
    while (decision.need != FactNeeded::kNone) {
      switch (decision.need) {
        case FactNeeded::kBase: {
          bool has_base = false;
          if (!ReadBase(&base, &has_base)) return;
          facts.base_read = true;
          if (has_base) facts.base = HashBytes(base);
          break;
        }
        case FactNeeded::kConflicts:
          if (!ReadConflictLines(&conflict_lines)) return;
          facts.conflicts_read = true;
          facts.conflicts = !conflict_lines.empty();
          break;
        case FactNeeded::kRename:
          facts.rename_tried = true;
          facts.renamed = CarryRenamedEdits(new_hash);
          break;
        case FactNeeded::kNone:
          break;
      }
      decision = DecideOutput(facts, RunDecisionSettings());
    }
    switch (decision.action) {
      case OutputAction::kReplace:
        Replace(new_hash, false);
        break;
      case OutputAction::kReplaceEdit:
        Replace(new_hash, true);
        break;
      case OutputAction::kAdopt:
        Adopt(new_hash);
        break;
      case OutputAction::kConflicts:
        Discard();
        ReportConflicts(conflict_lines);
        break;
      case OutputAction::kKeepEdited:
        KeepEdited(facts.base ? facts.base : facts.recorded);
        break;
      case OutputAction::kRefuse:
        Refuse(std::string(decision.reason));
        break;
      case OutputAction::kMerge:
        Merge(base, new_hash);
        break;
      case OutputAction::kRenamed:  // the rename decided it
      case OutputAction::kUnchanged:
      case OutputAction::kNone:
        break;
    }
  }

  // --status: what the output is, from the output and the state alone;
  // and what the source is, as a conversion would read it.
  void ReportStatus() {
    if (file_.standard_input) {
      Fail(file_.path, "standard input has no output to report on");
      return;
    }
    if (!DescribeSource()) return;
    if (!CheckExistingOutput()) return;
    OutputFacts facts = SeenFacts();
    OutputDecision decision = DecideOutput(facts, RunDecisionSettings());
    if (decision.need == FactNeeded::kBase) {
      result_.status = FileStatus::kUnchanged;
      std::string base;
      bool has_base = false;
      if (!ReadBase(&base, &has_base)) return;
      facts.base_read = true;
      if (has_base) facts.base = HashBytes(base);
      decision = DecideOutput(facts, RunDecisionSettings());
    }
    switch (decision.action) {
      case OutputAction::kRefuse:
        result_.status = FileStatus::kSkipped;
        result_.errors.push_back(FormatFileError(file_.output_path, std::string(decision.reason)));
        break;
      case OutputAction::kKeepEdited:
        KeepEdited(std::nullopt);
        break;
      default:
        result_.status = FileStatus::kUnchanged;
        break;
    }
  }

  // An output whose source is gone is kept, and its work left counted.
  void ReportOrphan() {
    if (!CheckExistingOutput()) return;
    result_.status = FileStatus::kOrphaned;
    const std::optional<std::uint64_t> recorded = RecordedHash();
    const bool edited = seen_.hash && recorded && *seen_.hash != *recorded;
    result_.messages.push_back(FormatFileError(
        file_.output_path, "orphaned: its source " + PrintableName(file_.path) + " is gone; the " +
                               (edited ? "output, edited by hand," : "output") +
                               " is kept as it is"));
  }

  // The line ends, the code page and the number of lines that converting
  // the source would find, for a report on it.
  bool DescribeSource() {
    if (!OpenSource() || !ChooseLineEnds() || !TakeByteOrderMark() || !ChooseCodePage()) {
      return false;
    }
    LineReader reader(*input_, result_.lf_line_ends ? LineEnds::kLineFeed : LineEnds::kDos);
    std::string_view line;
    long lines = 0;
    while (!reader.AtEnd() && reader.ReadLine(&line)) ++lines;
    if (reader.error()) {
      Fail(file_.path, ErrorText(reader.error()));
      return false;
    }
    result_.lines_read = lines;
    return true;
  }

  // The output is left as it is, and the run reports why.
  void Refuse(const std::string& reason) {
    result_.status = FileStatus::kSkipped;
    result_.errors.push_back(FormatFileError(file_.output_path, reason));
    result_.work_left = seen_work_left_;
    Discard();
  }

  void Discard() {
    if (temporary_) temporary_->Discard();
    dry_copy_.Close();
  }

  // An edited output whose base is the new conversion stays as the person
  // left it; one that still holds the conflict marks a merge wrote is a
  // conflict still.
  void KeepEdited(std::optional<std::uint64_t> base_hash) {
    result_.status = FileStatus::kEdited;
    result_.work_left = seen_work_left_;
    Discard();
    std::vector<long> lines;
    if (RecordedConflict() && seen_conflicts_ && !ReadConflictLines(&lines)) return;
    if (base_hash) RecordUnlessKnown(*base_hash, !lines.empty());
    if (!lines.empty()) ReportConflicts(lines);
  }

  // An output the state has no record of (its state folder lost, or never
  // made) and that differs from the conversion is taken for an edit of it:
  // kept as it is, the conversion recorded as its base, so that later
  // changes of the source merge into it.
  void Adopt(std::uint64_t new_hash) {
    if (temporary_ && !StageBaseFrom(temporary_->file())) return;
    KeepEdited(new_hash);
    result_.messages.push_back(FormatFileError(
        file_.output_path,
        std::string(options_.dry_run ? "would be kept" : "kept") +
            " as edited: prg2zarvo has no record of it, so the conversion of its source as it "
            "stands is taken for its base; changes of the source before this run are not "
            "merged into it"));
  }

  // The lines of the output as it stands that begin a conflict.
  bool ReadConflictLines(std::vector<long>* lines) {
    std::string edited;
    if (!ReadOutput(&edited)) return false;
    *lines = ConflictLines(edited);
    if (!lines->empty()) result_.conflict_regions = ConflictRegionsOf(edited);
    return true;
  }

  // The output is left as it is, holding the conflicts at `lines`.
  void ReportConflicts(const std::vector<long>& lines) {
    result_.status = FileStatus::kConflict;
    result_.work_left = seen_work_left_;
    for (long line : lines) {
      Diagnostic diagnostic = OutputDiagnostic(Rule::kMergeConflict, line);
      diagnostic.message += ": resolve the conflict and remove its markers";
      result_.output_diagnostics.push_back(std::move(diagnostic));
    }
  }

  // Writes the new conversion over the output, keeping a copy of what a
  // person wrote there first when `keep_edit`.
  void Replace(std::uint64_t new_hash, bool keep_edit) {
    if (!options_.dry_run) {
      if (keep_edit && !StageKeptCopy()) return;
      if (!StageBaseFrom(temporary_->file())) return;
      // Never more readable than the source, never executable, nothing kept
      // from an earlier output (its owner may have given it any bits).
      const SystemError error = temporary_->Complete(OutputPermissions());
      if (error) {
        Fail(file_.output_path, ErrorText(error));
        return;
      }
      result_.pending_output = std::move(temporary_);
      if (!options_.force) result_.replaces = seen_;
    }
    RecordUnlessKnown(new_hash);
  }

  // Merges the edits of the output with the new conversion, both from
  // `base`, and writes the result over the output, its edited text kept.
  void Merge(const std::string& base, std::uint64_t new_hash) {
    std::string edited;
    std::string converted;
    if (!ReadOutput(&edited)) return;
    DiskFile& conversion = temporary_ ? temporary_->file() : dry_copy_;
    SystemError error = ReadWhole(conversion, &converted);
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return;
    }
    // What an editor changes without a person meaning to (a byte-order
    // mark, the line ends, the last line's end) is no edit of a line.
    const MergeOutcome outcome = MergeEditedText(
        base, edited, converted,
        {"edited " + file_.output_name, "converted from " + NameOf(file_.path),
         "base of " + file_.output_name},
        settings_.conflict_style,
        settings_.code_page != nullptr ? settings_.code_page->name() : std::string());
    if (!outcome.merged) {
      Refuse("not merged with the new conversion: " + outcome.error + " (--force overwrites it)");
      return;
    }
    if (!LoadItems()) return;
    result_.work_left = PlaceItems(result_.work_items, outcome.text);
    items_placed_ = true;
    if (outcome.clean) {
      result_.status = FileStatus::kMerged;
      result_.output_diagnostics.push_back(OutputDiagnostic(Rule::kMerged, 1));
    } else {
      result_.status = FileStatus::kConflict;
      merge_conflicts_ = true;
      result_.conflict_regions = ConflictRegionsOf(outcome.text);
      for (long line : ConflictLines(outcome.text)) {
        result_.output_diagnostics.push_back(OutputDiagnostic(Rule::kMergeConflict, line));
      }
    }
    if (options_.dry_run) {
      Discard();
      return;
    }
    if (!StageKeptCopy() || !StageBaseFrom(temporary_->file())) return;
    // The merged text goes where the conversion was.
    std::unique_ptr<StagedFile> merged;
    error = disk().StartStaging(OutputPlace(), output_directory_.get(), &merged);
    if (!error && !merged->file().Write(outcome.text.data(), outcome.text.size())) {
      error = merged->file().error();
    }
    // Never more open than the edited file it replaces: a person may have
    // closed it to others for what they wrote in it.
    if (!error) error = merged->Complete(OutputPermissions() & seen_.info.permissions);
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return;
    }
    temporary_->Discard();
    result_.pending_output = std::move(merged);
    result_.replaces = seen_;
    RecordUnlessKnown(new_hash, merge_conflicts_);
  }

  // A new output whose conversion is most like the base of an orphan that
  // was edited by hand (see FindRenamedFrom) continues that orphan under
  // its source's new name: the orphan's edits are merged into the
  // conversion, and the messages say whose they are. False when there is
  // no such orphan, or no merge, and the conversion is written as it is.
  bool CarryRenamedEdits(std::uint64_t new_hash) {
    if (context_.orphans == nullptr || context_.orphans->empty() || !temporary_) return false;
    std::string converted;
    SystemError error = ReadWhole(temporary_->file(), &converted);
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return true;
    }
    const std::optional<RenamedFrom> from =
        FindRenamedFrom(converted, *context_.orphans, *context_.states);
    if (!from) return false;
    // As for any edited output, what an editor changed without a person
    // meaning to is no edit of a line.
    const MergeOutcome outcome = MergeEditedText(
        from->base, from->edited, converted,
        {"edited " + from->orphan->output_name, "converted from " + NameOf(file_.path),
         "base of " + from->orphan->output_name},
        settings_.conflict_style,
        settings_.code_page != nullptr ? settings_.code_page->name() : std::string());
    if (!outcome.merged) return false;
    const std::string whose = "; the edits are those of " +
                              PrintableName(from->orphan->output_path) + ", whose source " +
                              PrintableName(from->orphan->path) + " is gone (renamed)";
    if (outcome.clean) {
      result_.status = FileStatus::kMerged;
      result_.output_diagnostics.push_back(OutputDiagnostic(Rule::kMerged, 1));
    } else {
      result_.status = FileStatus::kConflict;
      merge_conflicts_ = true;
      for (long line : ConflictLines(outcome.text)) {
        result_.output_diagnostics.push_back(OutputDiagnostic(Rule::kMergeConflict, line));
      }
    }
    for (Diagnostic& diagnostic : result_.output_diagnostics) diagnostic.message += whose;
    if (!LoadItems()) return true;
    result_.work_left = PlaceItems(result_.work_items, outcome.text);
    items_placed_ = true;
    if (!StageBaseFrom(temporary_->file())) return true;
    std::unique_ptr<StagedFile> merged;
    error = disk().StartStaging(OutputPlace(), output_directory_.get(), &merged);
    if (!error && !merged->file().Write(outcome.text.data(), outcome.text.size())) {
      error = merged->file().error();
    }
    if (!error) error = merged->Complete(OutputPermissions());
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return true;
    }
    temporary_->Discard();
    result_.pending_output = std::move(merged);
    result_.replaces = seen_;
    RecordUnlessKnown(new_hash, merge_conflicts_);
    return true;
  }

  unsigned OutputPermissions() const {
    return context_.new_file_mode & source_info_.permissions & 0666;
  }

  // What the job reads and writes files through: the disk the outputs'
  // state is kept on, or the system's for a job given no state.
  Disk& disk() const {
    return context_.states != nullptr ? context_.states->disk() : SystemDisk();
  }

  RootedPath BasePlace() const {
    return StatePath(file_.output_place, kBasesFolderName).Below(file_.output_name);
  }

  bool BaseExists() const {
    FileInfo info;
    return !disk().DescribePath(BasePlace(), &info);
  }

  // Reads the output's base; `*has_base` false when there is none.
  bool ReadBase(std::string* base, bool* has_base) {
    const SystemError error = disk().ReadStateFile(BasePlace(), kMergeLimit, base);
    *has_base = !error;
    if (!error || error.kind() == ErrorKind::kNotFound ||
        error.kind() == ErrorKind::kPathNotFound) {
      return true;
    }
    Fail(ShownStatePath(file_.output_directory,
                        JoinPath(std::string(kBasesFolderName), file_.output_name)),
         ErrorText(error));
    return false;
  }

  // Reads the output as it stands.
  bool ReadOutput(std::string* text) {
    std::unique_ptr<DiskFile> existing;
    SystemError error = disk().OpenToRead(*output_directory_, file_.output_name, &existing);
    if (!error) error = ReadWhole(*existing, text);
    if (error) Fail(file_.output_path, ErrorText(error));
    return !error;
  }

  // Copies `from` whole into a new temporary file at the place of TARGET,
  // complete with `permissions`; null after a failure, which is reported
  // for `shown`. The position of `from` is left undefined.
  std::unique_ptr<StagedFile> StageCopy(DiskFile& from, const RootedPath& target,
                                        const DiskFolder* directory, const std::string& shown,
                                        unsigned permissions) {
    std::unique_ptr<StagedFile> copy;
    SystemError error = disk().StartStaging(target, directory, &copy);
    // Copied by the system where it can: no pass of the bytes through this
    // process, and a file system that shares blocks copies none.
    if (!error) error = disk().Copy(from, copy->file());
    if (!error) error = copy->Complete(permissions);
    if (error) {
      Fail(shown, ErrorText(error));
      return nullptr;
    }
    return copy;
  }

  // The new conversion, read from `conversion`, becomes the output's base
  // when the output is put in place.
  bool StageBaseFrom(DiskFile& conversion) {
    const std::string shown = ShownStatePath(
        file_.output_directory, JoinPath(std::string(kBasesFolderName), file_.output_name));
    const SystemError error =
        disk().MakeDirectories(StatePath(file_.output_place, kBasesFolderName));
    if (error) {
      Fail(shown, ErrorText(error));
      return false;
    }
    result_.pending_base = StageCopy(conversion, BasePlace(), nullptr, shown, OutputPermissions());
    return result_.pending_base != nullptr;
  }

  // The output's bytes as they stand, copied beside it to keep once it is
  // replaced.
  bool StageKeptCopy() {
    std::unique_ptr<DiskFile> existing;
    const SystemError error = disk().OpenToRead(*output_directory_, file_.output_name, &existing);
    if (error) {
      Fail(file_.output_path, ErrorText(error));
      return false;
    }
    // The copy keeps the edited file's read and write bits, as a backup
    // copy does: what a person closed to others stays closed.
    result_.pending_kept = StageCopy(*existing, OutputPlace(), output_directory_.get(),
                                     file_.output_path, seen_.info.permissions & 0666);
    return result_.pending_kept != nullptr;
  }

  void WritePage() {
    result_.placeholders = page_->placeholders();
    result_.page_error = page_->Write(result_, options_.dry_run);
    page_.reset();
    result_.has_page = result_.page_error.empty();
  }

  std::optional<std::uint64_t> RecordedHash() const {
    const Manifest* manifest = context_.states->Find(file_.output_directory);
    if (manifest == nullptr) return std::nullopt;
    return manifest->Find(file_.output_name);
  }

  bool RecordedConflict() const {
    const Manifest* manifest = context_.states->Find(file_.output_directory);
    return manifest != nullptr && manifest->HasConflict(file_.output_name);
  }

  // The record names the settings the output was made with, too.
  void RecordUnlessKnown(std::uint64_t hash, bool conflict = false) {
    const ManifestRecord record{hash, conflict, OutputSettingsOf(settings_)};
    const Manifest* manifest = context_.states->Find(file_.output_directory);
    const ManifestRecord* recorded =
        manifest == nullptr ? nullptr : manifest->FindRecord(file_.output_name);
    if (recorded == nullptr || *recorded != record) result_.record = record;
  }

  const SourceFile& file_;
  const Options& options_;
  const FileSettings& settings_;
  const JobContext& context_;
  FileResult result_;

  // The source as opened (standard input not owned), the copy of a pipe
  // made to scan it, and the one of them that is converted.
  std::unique_ptr<DiskFile> source_;
  File spool_;
  DiskFile* input_ = nullptr;
  // Where the input's text starts (0 for a copy of a pipe).
  std::uint64_t input_start_ = 0;
  // The source began with a UTF-8 byte-order mark, taken off it.
  bool byte_order_mark_ = false;
  FileInfo source_info_;  // as opened
  bool source_is_regular_ = false;
  OutputSeen seen_;
  // The output's directory, while the job works in it.
  std::unique_ptr<DiskFolder> output_directory_;
  std::unique_ptr<StagedFile> temporary_;
  // Where the conversion goes: the temporary file or standard output; null
  // in a dry run.
  File standard_output_;
  DiskFile* output_ = nullptr;
  // In a dry run, the conversion of an output that may be merged.
  File dry_copy_;
  std::unique_ptr<HashingSink> sink_;
  std::unique_ptr<FilePage> page_;
  // The work left in the conversion, and in the output as it was found.
  long seen_work_left_ = 0;
  // The output found may hold a conflict's start.
  bool seen_conflicts_ = false;
  // The merge marked conflicts in the output it wrote.
  bool merge_conflicts_ = false;
  // The conversion's work items, as they are written.
  WorkItemCollector item_collector_;
  WorkItemLedger item_ledger_;
  bool items_loaded_ = false;
  // Converting only to find the work items (--status): nothing is written
  // or reported.
  bool items_only_ = false;
  // The items were found in a merged text.
  bool items_placed_ = false;
};

}  // namespace

FileResult ConvertFile(const SourceFile& file, const JobContext& context) {
  Job job(file, context);
  return job.Run();
}

namespace {

// Gives the pending kept copy of `result` a name of its own beside the
// output, and names it in the output's diagnostics, or in a message when it
// has none. Returns false, with `*error` or `*reason` set, when it cannot be
// kept.
bool KeepCopy(Disk& disk, FileResult& result, const DiskFolder& folder, SystemError* error,
              std::string* reason) {
  const RootedPath target = result.pending_kept->target();
  const std::string name = target.Name();
  // A copy another process keeps meanwhile takes the number: the next is
  // tried.
  for (long n = NextKeptNumber(disk, target.Parent(), name); n <= kMostKeptCopies; ++n) {
    const std::string kept = KeptName(name, n);
    bool taken = false;
    *error = disk.RenameToNewName(*result.pending_kept, folder, kept, &taken);
    if (*error) return false;
    if (taken) continue;
    const std::string shown = JoinPath(DirectoryOf(result.output_path), kept);
    for (Diagnostic& diagnostic : result.output_diagnostics) {
      diagnostic.message += "; the edited text is kept as " + PrintableName(shown);
    }
    if (result.output_diagnostics.empty()) {
      result.messages.push_back(FormatFileError(
          result.output_path, "replaced; the text it held is kept as " + PrintableName(shown)));
    }
    result.pending_kept.reset();
    return true;
  }
  *reason = "not replaced: no number is left for a copy of the edited text (" +
            PrintableName(KeptName(name, kMostKeptCopies)) +
            " is there); remove the kept copies no longer needed";
  return false;
}

}  // namespace

std::vector<RootedPath> CommitOutputs(const std::vector<FileResult*>& results, OutputStates& states,
                                      Disk& disk) {
  auto fail = [](FileResult& result, const std::string& reason) {
    MarkFailed(result, result.output_path, reason);
    result.pending_output.reset();
  };
  // One flush for them all, and none renamed whose bytes are not surely on
  // disk.
  std::vector<RootedPath> directories;
  auto add_directory = [&directories](const std::unique_ptr<StagedFile>& file) {
    if (!file) return;
    const RootedPath directory = file->target().Parent();
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(directory);
    }
  };
  for (FileResult* result : results) {
    add_directory(result->pending_output);
    add_directory(result->pending_base);
  }
  if (directories.empty()) return {};
  const SystemError flush_error = disk.SyncFileSystems(directories);
  if (flush_error) {
    for (FileResult* result : results) {
      if (HasPendingFiles(*result)) fail(*result, ErrorText(flush_error));
    }
    return {};
  }
  // Each directory is opened once for the outputs renamed into it.
  std::map<RootedPath, std::pair<std::unique_ptr<DiskFolder>, SystemError>> opened;
  std::set<RootedPath> renamed_into;
  for (FileResult* result : results) {
    if (!HasPendingFiles(*result)) continue;
    if (!result->pending_output) {
      // An output found up to date whose base was missing or older.
      const RootedPath base = result->pending_base->target();
      SystemError error;
      const bool renamed = states.PutInPlace(result->output_directory, NameOf(result->output_path),
                                             result->record, [&] {
                                               error = disk.Rename(*result->pending_base);
                                               return !error;
                                             });
      if (!renamed || error) {
        fail(*result, renamed ? ErrorText(error) : "not written: the run is being stopped");
        continue;
      }
      renamed_into.insert(base.Parent());
      result->pending_base.reset();
      continue;
    }
    const RootedPath target = result->pending_output->target();
    const auto [it, first] = opened.try_emplace(target.Parent());
    std::unique_ptr<DiskFolder>& folder = it->second.first;
    SystemError& open_error = it->second.second;
    if (first) open_error = disk.OpenFolder(target.Parent(), FileAccess::kNamesIn, &folder);
    if (open_error) {
      fail(*result, ErrorText(open_error));
      continue;
    }
    // The output was hashed when its job began; a person may have edited it
    // since.
    if (result->replaces && !StillAsSeen(disk, *folder, target.Name(), *result->replaces)) {
      result->status = FileStatus::kSkipped;
      result->errors.push_back(FormatFileError(
          result->output_path,
          "not overwritten: it was changed while prg2zarvo converted its source (--force "
          "overwrites it)"));
      result->record.reset();
      result->output_diagnostics.clear();
      result->pending_output.reset();
      result->pending_base.reset();
      result->pending_kept.reset();
      continue;
    }
    SystemError error;
    std::string reason;
    // The edit is kept first, the output put in place next and its base
    // last: a crash in between leaves an output that counts as edited from
    // its old base, which the next run merges again to the same text.
    const bool renamed =
        states.PutInPlace(result->output_directory, target.Name(), result->record, [&] {
          if (result->pending_kept && !KeepCopy(disk, *result, *folder, &error, &reason)) {
            return false;
          }
          error = disk.Rename(*result->pending_output, *folder);
          if (!error && result->pending_base) error = disk.Rename(*result->pending_base);
          return !error;
        });
    if (!renamed) {
      fail(*result, "not written: the run is being stopped");
      continue;
    }
    if (error || !reason.empty()) {
      fail(*result, reason.empty() ? ErrorText(error) : reason);
      continue;
    }
    renamed_into.insert(target.Parent());
    if (result->pending_base) renamed_into.insert(result->pending_base->target().Parent());
    result->pending_output.reset();
    result->pending_base.reset();
  }
  directories.assign(renamed_into.begin(), renamed_into.end());
  return directories;
}

}  // namespace prg2zarvo
