/*
 * Converts one source file into a staged output, and later puts the staged outputs of many files
 * in place together. A Job opens the source, inspects any output already there, picks the line
 * ends, converts into a temporary file while hashing the bytes, and then compares three hashes:
 * the new conversion's, the existing output's and the one recorded in the manifest. These decide
 * whether the output is unchanged, skipped or replaced. ConvertFile leaves a replacement pending
 * in its result; CommitOutputs must run afterwards to flush and rename it. File errors are
 * collected in the FileResult next to its status.
 */
#include "batch/job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "batch/diff.h"
#include "batch/html_page.h"
#include "batch/html_site.h"
#include "batch/ordered_diagnostics.h"
#include "batch/safe_file.h"
#include "convert/conversion_loop.h"
#include "convert/line_reader.h"

namespace prg2zarvo {

namespace {

constexpr char kEndOfFileMark = 26;
constexpr std::size_t kChunk = 1 << 16;
constexpr char kStandardOutputName[] = "standard output";
// A new output goes to disk while it is written, this many bytes at a time,
// so that the flush before its rename does not wait for all of it.
constexpr std::size_t kWritebackInterval = 8 << 20;

// Closes a descriptor it owns.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Closes the descriptor held before taking the new one. Numbers 0 to 2 are the standard streams
  // and stay open, and -1 stands for none.
  void Reset(int fd) {
    if (fd_ > 2) close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Whether the input ahead of its end (the physical end or an end-of-file
// mark) holds a carriage return. Reads `fd` from where it stands to the
// first carriage return or the end, in chunks. When `copy` is not -1, every
// byte read is also written to it. Returns 0 or an errno.
int ScanForCarriageReturn(int fd, int copy, bool* found) {
  *found = false;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  FdSource source(fd);
  HashingFdSink sink(copy);
  bool ended = false;  // an end-of-file mark was seen; what follows only gets copied
  for (;;) {
    const long n = source.Read(buffer.get(), kChunk);
    if (n < 0) return errno;
    if (n == 0) return 0;
    const std::size_t size = static_cast<std::size_t>(n);
    // The chunk is copied before it is examined, so the copy holds every byte read, also those
    // behind an end-of-file mark.
    if (copy >= 0 && !sink.Write(buffer.get(), size)) return errno;
    if (ended || *found) continue;
    const char* cr = static_cast<const char*>(std::memchr(buffer.get(), '\r', size));
    const char* mark = static_cast<const char*>(std::memchr(buffer.get(), kEndOfFileMark, size));
    // A carriage return counts only ahead of the mark: in "AB", mark, carriage return, the mark is
    // at 2 and the carriage return at 3, so the scan ends with found false.
    if (cr != nullptr && (mark == nullptr || cr < mark)) {
      *found = true;
      if (copy < 0) return 0;
    } else if (mark != nullptr) {
      ended = true;
      if (copy < 0) return 0;
    }
  }
}

// Hashes the file open on `fd` from its start. Returns 0 or an errno.
int HashFile(int fd, std::uint64_t* hash) {
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  // There is no seek here: the descriptor must stand at the start of the file, as one just opened
  // does. The digest must agree with HashingFdSink's for equal bytes, since Finish compares the
  // two.
  FdSource source(fd);
  ContentHash content;
  for (;;) {
    const long n = source.Read(buffer.get(), kChunk);
    if (n < 0) return errno;
    if (n == 0) break;
    content.Update(buffer.get(), static_cast<std::size_t>(n));
  }
  *hash = content.Digest();
  return 0;
}

// One conversion of one file. It keeps references to the file and the context, so both must
// outlive it, and Run moves the result out, so it can be called only once.
class Job {
 public:
  Job(const SourceFile& file, const JobContext& context)
      : file_(file), options_(*context.options), context_(context), result_(context.spill_memory) {
    result_.path = file.path;
    result_.output_path = file.output_path;
  }

  // Each step that returns false has already called Fail, so the result can be returned as it
  // stands. The existing output is checked before OpenOutput, so a refused one leaves no new
  // directory or temporary file behind. The page comes last because it is rendered from the result
  // with its status decided.
  FileResult Run() {
    if (!file_.error.empty()) {
      Fail(file_.error_path.empty() ? file_.path : file_.error_path, file_.error);
      return std::move(result_);
    }
    if (!OpenSource()) return std::move(result_);
    if (!file_.standard_input && !CheckExistingOutput()) return std::move(result_);
    if (!ChooseLineEnds()) return std::move(result_);
    if (!OpenOutput()) return std::move(result_);
    if (!Convert()) return std::move(result_);
    Finish();
    if (page_rows_ && result_.status != FileStatus::kFailed) WritePage();
    return std::move(result_);
  }

 private:
  // Leaves only the error: partial diagnostics, the diff and the hash to record are dropped, so a
  // failed file does not offer half a result. The temporary exists only once OpenOutput has made
  // it.
  void Fail(const std::string& path, const std::string& reason) {
    result_.status = FileStatus::kFailed;
    result_.errors.push_back(FormatFileError(path, reason));
    result_.diagnostics.Clear();
    result_.diff.Clear();
    result_.recorded_hash.reset();
    if (temporary_) temporary_->Discard();
  }

  bool OpenSource() {
    if (file_.standard_input) {
      source_fd_ = 0;
    } else {
      source_.Reset(open(file_.path.c_str(), O_RDONLY | O_CLOEXEC));
      if (source_.get() < 0) {
        Fail(file_.path, ErrorText(errno));
        return false;
      }
      source_fd_ = source_.get();
    }
    struct stat info;
    // Asked of the open descriptor rather than the path, so the answer is about the very file that
    // will be read. Opening a directory read-only can succeed, hence the check below.
    if (fstat(source_fd_, &info) != 0) {
      Fail(file_.path, ErrorText(errno));
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      Fail(file_.path, ErrorText(EISDIR));
      return false;
    }
    source_is_regular_ = S_ISREG(info.st_mode);
    return true;
  }

  bool CheckExistingOutput() {
    // O_NONBLOCK: a FIFO in the output's place must not hang the job.
    Descriptor existing(open(file_.output_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (existing.get() < 0) {
      if (errno == ENOENT) return true;
      Fail(file_.output_path, ErrorText(errno));
      return false;
    }
    struct stat info;
    if (fstat(existing.get(), &info) != 0) {
      Fail(file_.output_path, ErrorText(errno));
      return false;
    }
    // Device and inode identify the file itself, so an output path that reaches a source through a
    // link or another spelling is caught too.
    if (context_.source_ids->count({info.st_dev, info.st_ino}) > 0) {
      Fail(file_.output_path, "not written: it is a source file");
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      Fail(file_.output_path, ErrorText(EISDIR));
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      Fail(file_.output_path, "not written: it is not a regular file");
      return false;
    }
    const int status = HashFile(existing.get(), &existing_hash_);
    if (status != 0) {
      Fail(file_.output_path, ErrorText(status));
      return false;
    }
    has_existing_ = true;
    // Keeps the permission bits and drops the file type: 0100644 becomes 0644. Finish gives them
    // to the replacement.
    existing_mode_ = info.st_mode & 07777;
    return true;
  }

  bool ChooseLineEnds() {
    if (options_.dos_line_ends) return true;
    bool found = false;
    if (source_is_regular_) {
      // Standard input may be a regular file already read in part, so the scan returns to where it
      // began and not to 0.
      const off_t start = lseek(source_fd_, 0, SEEK_CUR);
      int status = start < 0 ? errno : ScanForCarriageReturn(source_fd_, -1, &found);
      if (status == 0 && lseek(source_fd_, start, SEEK_SET) < 0) status = errno;
      if (status != 0) {
        Fail(file_.path, ErrorText(status));
        return false;
      }
    } else {
      // A pipe can be read only once: it is copied to an unnamed file while
      // it is scanned, and converted from there.
      const char* directory = std::getenv("TMPDIR");
      std::string pattern = directory != nullptr && *directory != '\0' ? directory : "/tmp";
      pattern += "/prg2zarvo-input-XXXXXX";
      // mkostemp replaces the X's in pattern with the name it chose, which unlink needs below.
      // Once unlinked, the file lasts until its descriptor is closed, so no exit path has to
      // delete it.
      spool_.Reset(mkostemp(pattern.data(), O_CLOEXEC));
      if (spool_.get() < 0) {
        Fail(pattern, ErrorText(errno));
        return false;
      }
      unlink(pattern.c_str());
      int status = ScanForCarriageReturn(source_fd_, spool_.get(), &found);
      if (status != 0) {
        Fail(file_.path, ErrorText(status));
        return false;
      }
      if (lseek(spool_.get(), 0, SEEK_SET) < 0) {
        Fail(file_.path, ErrorText(errno));
        return false;
      }
      source_fd_ = spool_.get();
    }
    // An empty source also counts as line-feed text; Convert leaves out the note for it by
    // checking AtEnd.
    result_.lf_line_ends = !found;
    return true;
  }

  bool OpenOutput() {
    // In a dry run output_fd_ stays -1 and no temporary is made; Finish still takes the sink's
    // digest to tell the status.
    if (options_.dry_run) return true;
    if (file_.standard_input) {
      output_fd_ = 1;
      return true;
    }
    int status = MakeDirectories(file_.output_directory);
    if (status != 0) {
      Fail(file_.output_directory.empty() ? "." : file_.output_directory, ErrorText(status));
      return false;
    }
    temporary_ = std::make_unique<TemporaryFile>();
    status = temporary_->Create(file_.output_path);
    if (status != 0) {
      Fail(file_.output_path, ErrorText(status));
      return false;
    }
    output_fd_ = temporary_->fd();
    return true;
  }

  bool Convert() {
    FdSource source(source_fd_);
    LineReader reader(source, result_.lf_line_ends ? LineEnds::kLineFeed : LineEnds::kDos);
    sink_ = std::make_unique<HashingFdSink>(output_fd_);
    if (temporary_) sink_->set_writeback_interval(kWritebackInterval);
    // Fingerprints are shown only in a SARIF report.
    OrderedDiagnostics diagnostics(result_.diagnostics,
                                   WantsFingerprints() ? Fingerprints::kFull : Fingerprints::kNone);
    std::unique_ptr<DiffBuilder> diff;
    if (options_.diff) {
      diff = std::make_unique<DiffBuilder>(file_.path, file_.output_path, result_.diff,
                                           context_.spill_memory);
      diagnostics.AddObserver(diff.get());
    }
    // With --html the rows of the file's page are rendered line by line and
    // kept in a spill buffer until the page is written.
    if (context_.html_site != nullptr) {
      page_rows_ = std::make_unique<PageRows>(context_.spill_memory);
      diagnostics.AddObserver(page_rows_.get());
    }
    if (result_.lf_line_ends && !reader.AtEnd()) diagnostics.AddFileNote(Rule::kLfLineEnds);

    ConversionLoopOptions loop;
    // The diff and the page see the lines one by one, in order.
    loop.threads = diff || page_rows_ ? 1 : context_.threads_per_file;
    loop.line_end = result_.lf_line_ends ? "\n" : "\r\n";
    loop.converter.abbreviations =
        options_.expand_abbreviations ? Abbreviations::kExpand : Abbreviations::kReport;
    const ConversionLoopOutcome outcome = RunConversionLoop(
        reader, *sink_, loop,
        [&diagnostics](OutputSink& lines) { return diagnostics.MakeSink(lines); });

    const std::string output_name =
        file_.standard_input ? std::string(kStandardOutputName) : file_.output_path;
    // A failed read is what is reported, unless a write failed while lines
    // were still converted and so stopped the reading: a failed final flush
    // comes after it.
    if (outcome.read_error != 0 && (outcome.write_error == 0 || outcome.failed_line == 0)) {
      Fail(file_.path, ErrorText(outcome.read_error));
      return false;
    }
    if (outcome.write_error != 0) {
      Fail(output_name, ErrorText(outcome.write_error));
      return false;
    }
    // The diff is finished before its buffer's error is read, so that a failure while finishing is
    // covered. The first error found is the one reported, against the spill directory, since
    // neither source nor output is at fault.
    int spill_error = diff ? diff->Finish() : 0;
    if (spill_error == 0) spill_error = result_.diff.error();
    if (spill_error == 0) spill_error = result_.diagnostics.error();
    if (spill_error == 0 && page_rows_) spill_error = page_rows_->error();
    if (spill_error != 0) {
      Fail(SpillBuffer::Directory(), ErrorText(spill_error));
      return false;
    }
    result_.lines_read = outcome.lines;
    result_.lines_written = outcome.lines_written;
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
    if (file_.standard_input) return;
    const std::uint64_t new_hash = sink_->Digest();
    // Equal bytes need no write, so the file on disk is left alone. Its hash is still recorded
    // when the manifest lacks it, which lets a later run recognise the output as replaceable.
    if (has_existing_ && existing_hash_ == new_hash) {
      result_.status = FileStatus::kUnchanged;
      if (temporary_) temporary_->Discard();
      RecordUnlessKnown(new_hash);
      return;
    }
    if (has_existing_ && !options_.force) {
      // Without --force an output may be replaced only while it still has the recorded hash. With
      // 5 recorded and 5 on disk, a new hash 9 replaces it; with 7 on disk it is skipped.
      const std::optional<std::uint64_t> recorded = RecordedHash();
      if (!recorded || *recorded != existing_hash_) {
        result_.status = FileStatus::kSkipped;
        result_.errors.push_back(FormatFileError(
            file_.output_path,
            recorded ? "not overwritten: it was changed since prg2zarvo wrote it (--force "
                       "overwrites it)"
                     : "not overwritten: prg2zarvo did not write it (--force overwrites it)"));
        if (temporary_) temporary_->Discard();
        return;
      }
    }
    if (!options_.dry_run) {
      const int status =
          temporary_->Complete(has_existing_ ? existing_mode_ : context_.new_file_mode);
      if (status != 0) {
        Fail(file_.output_path, ErrorText(status));
        return;
      }
      // Ownership passes to the result. The status already reads converted although the output is
      // not in place yet; CommitOutputs turns it into failed if the flush or the rename fails.
      result_.pending_output = std::move(temporary_);
    }
    RecordUnlessKnown(new_hash);
  }

  void WritePage() {
    // A page that cannot be written sets page_error but leaves the file's status alone.
    result_.page_error = context_.html_site->WritePage(result_.path, [&](ByteSink& out) {
      return WriteFilePage(result_, *page_rows_, options_.dry_run, out);
    });
    page_rows_.reset();
    result_.has_page = result_.page_error.empty();
  }

  std::optional<std::uint64_t> RecordedHash() const {
    const auto it = context_.manifests->find(file_.output_directory);
    if (it == context_.manifests->end()) return std::nullopt;
    return it->second.Find(file_.output_name);
  }

  void RecordUnlessKnown(std::uint64_t hash) {
    const std::optional<std::uint64_t> recorded = RecordedHash();
    if (!recorded || *recorded != hash) result_.recorded_hash = hash;
  }

  const SourceFile& file_;
  const Options& options_;
  const JobContext& context_;
  FileResult result_;

  Descriptor source_;
  Descriptor spool_;
  // Borrowed: standard input, source_ or spool_, whichever is converted.
  int source_fd_ = -1;
  bool source_is_regular_ = false;
  // existing_hash_ and existing_mode_ mean something only when this is true.
  bool has_existing_ = false;
  std::uint64_t existing_hash_ = 0;
  mode_t existing_mode_ = 0;
  std::unique_ptr<TemporaryFile> temporary_;
  // Not owned: -1 in a dry run, 1 for standard output, else the temporary's descriptor.
  int output_fd_ = -1;
  std::unique_ptr<HashingFdSink> sink_;
  std::unique_ptr<PageRows> page_rows_;
};

}  // namespace

FileResult ConvertFile(const SourceFile& file, const JobContext& context) {
  Job job(file, context);
  return job.Run();
}

// Puts the pending outputs in place and returns the directories of those renamed, one entry per
// file, so a directory may repeat. Results without a pending output are passed over.
std::vector<std::string> CommitOutputs(const std::vector<FileResult*>& results) {
  auto fail = [](FileResult& result, int error) {
    result.status = FileStatus::kFailed;
    result.errors.push_back(FormatFileError(result.output_path, ErrorText(error)));
    result.diagnostics.Clear();
    result.diff.Clear();
    result.recorded_hash.reset();
    result.pending_output.reset();
  };
  // One flush for them all, and none renamed whose bytes are not surely on
  // disk.
  std::vector<std::string> flushed;
  for (FileResult* result : results) {
    if (result->pending_output) flushed.push_back(DirectoryOf(result->output_path));
  }
  if (flushed.empty()) return {};
  const int flush_status = SyncFileSystems(flushed);
  if (flush_status != 0) {
    // One status covers the whole flush, so it cannot be told whose bytes are missing and every
    // pending output fails.
    for (FileResult* result : results) {
      if (result->pending_output) fail(*result, flush_status);
    }
    return {};
  }
  std::vector<std::string> directories;
  for (FileResult* result : results) {
    if (!result->pending_output) continue;
    // From here failures are per file: one failed rename does not hold back the others.
    const int status = result->pending_output->Rename();
    if (status != 0) {
      fail(*result, status);
      continue;
    }
    directories.push_back(DirectoryOf(result->output_path));
    result->pending_output.reset();
  }
  return directories;
}

}  // namespace prg2zarvo
