#include "batch/parallel_lines.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "statements/table_state.h"

namespace prg2zarvo {

namespace {

// Only two statement rows read the texts carried from line to line: CLOSE
// PROCEDURE the procedure statement, a bare USE the table statement and
// keyword. Each leaves the text it read empty, and every other row that
// changes a text sets it from its own line alone, so a line's output (and
// what is reported about it) depends on the lines before it only through
// these two rows.
constexpr int kReadsProcedureRow = 9;
constexpr int kReadsTableRow = 32;
// A batch this many batch sizes long holds a long line: the writer converts
// it itself, in order, so that its output is not kept whole a second time.
constexpr std::size_t kLongBatches = 16;

// Stands for a carried text the lines converted so far did not set. No row
// can set it: a NUL never reaches a line from the reader, and every value a
// row remembers is at least three characters long or one blank.
const std::string& Unknown() {
  static const std::string unknown(1, '\0');
  return unknown;
}

TableState UnknownState() {
  TableState state;
  state.procedure_statement = Unknown();
  state.table_statement = Unknown();
  state.table_keyword = Unknown();
  return state;
}

// Appends the output lines, in the output format, to a string.
class MemoryLines : public OutputSink {
 public:
  explicit MemoryLines(std::string_view line_end) : line_end_(line_end) {}
  void set_output(std::string* output) { output_ = output; }
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& /*origin*/) override {
    output_->append(blank_count, ' ');
    output_->append(text);
    output_->append(line_end_);
  }

 private:
  std::string_view line_end_;
  std::string* output_ = nullptr;
};

// Passes everything on and remembers the statement row of the last line.
class RowSpy : public OutputSink {
 public:
  void set_next(OutputSink* next) { next_ = next; }
  int last_row() const { return last_row_; }
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    next_->WriteOutputLine(blank_count, text, origin);
  }
  void EndSourceLine(const SourceLineReport& report) override {
    last_row_ = report.row;
    next_->EndSourceLine(report);
  }

 private:
  OutputSink* next_ = nullptr;
  int last_row_ = 0;
};

class DiagnosticVector : public DiagnosticSink {
 public:
  void set_output(std::vector<Diagnostic>* output) { output_ = output; }
  void Add(const Diagnostic& diagnostic) override { output_->push_back(diagnostic); }

 private:
  std::vector<Diagnostic>* output_ = nullptr;
};

// Bytes appended without being set first, so that a block is read into
// its buffer without the buffer being cleared before.
class ByteBuffer {
 public:
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data_.get(), size_); }
  void clear() { size_ = 0; }
  void Truncate(std::size_t size) { size_ = size; }
  // Room for `n` more bytes at the end, for the caller to write.
  char* Extend(std::size_t n) {
    if (n > capacity_ - size_) {
      const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
      std::unique_ptr<char[]> data(new char[capacity]);
      if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
      data_ = std::move(data);
      capacity_ = capacity;
    }
    char* at = data_.get() + size_;
    size_ += n;
    return at;
  }
  void Append(const char* bytes, std::size_t n) {
    if (n > 0) std::memcpy(Extend(n), bytes, n);
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A line whose output and diagnostics in its batch are wrong: they came from
// carried texts the batch did not know.
struct Hole {
  long line;  // its place among the batch's lines, from 0
  std::string text;
  std::size_t output_begin;
  std::size_t output_end;
  std::size_t diagnostics_begin;
  std::size_t diagnostics_end;
  long lines_written;
};

struct Batch {
  enum class Stage { kFree, kFilled, kConverted };

  Stage stage = Stage::kFree;
  // Source bytes that begin at the start of a line and end at the end of
  // one (or at the end of the input).
  ByteBuffer bytes;
  int read_error = 0;  // the read behind the bytes failed with this errno
  bool in_order = false;
  long lines = 0;
  std::string output;
  // Numbered within the batch, from 1; fingerprints hold line keys.
  std::vector<Diagnostic> diagnostics;
  std::vector<Hole> holes;
  long lines_written = 0;
  // The carried texts after the batch; Unknown() where the batch left a
  // text as it found it.
  TableState end_state;
};

// Where a block can be cut so that what follows starts a line exactly as
// the line reader would start it: behind a line end that ends a line
// whatever came before it in the line. In DOS mode that is a carriage return
// whose previous byte is not a line feed (a carriage return right behind a
// line feed of the line belongs to the line), taken with one line feed
// behind it; the carriage return must not be the block's last byte, or the
// line feed that may follow is not known yet. 0 when the block holds no such
// place after `scanned_from`.
std::size_t CutPlace(std::string_view block, std::size_t scanned_from, LineEnds line_ends) {
  if (line_ends == LineEnds::kLineFeed) {
    for (std::size_t i = block.size(); i > scanned_from; --i) {
      if (block[i - 1] == '\n') return i;
    }
    return 0;
  }
  for (std::size_t i = block.size() - 1; i > scanned_from; --i) {
    const std::size_t cr = i - 1;
    if (block[cr] == '\r' && (cr == 0 || block[cr - 1] != '\n')) {
      return block[cr + 1] == '\n' ? cr + 2 : cr + 1;
    }
  }
  return 0;
}

// The caller's thread reads blocks of whole lines, conversion threads
// convert them side by side, and one thread writes them in order, converting the
// holes and the long lines with the carried texts known by then.
class ParallelConversion {
 public:
  ParallelConversion(LineReader& reader, ByteSink& output, DiagnosticLog& log,
                     const ParallelLines& how)
      : reader_(reader),
        output_(output),
        log_(log),
        how_(how),
        // Room for every thread to hold a batch and as many more waiting.
        slots_(static_cast<std::size_t>(2 * std::max(how.threads, 1) + 2)) {}

  ParallelLinesOutcome Run();

 private:
  Batch& Slot(long index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }
  void ReadBatches();
  void ConvertBatches();
  void WriteBatches();
  void Release(Batch& batch);
  bool Write(const std::string& bytes, std::size_t begin, std::size_t end);
  void Emit(Diagnostic& diagnostic, long line);
  void Stop();

  LineReader& reader_;
  ByteSink& output_;
  DiagnosticLog& log_;
  const ParallelLines& how_;

  std::mutex mutex_;
  std::condition_variable slot_freed_;
  std::condition_variable batch_filled_;
  std::condition_variable batch_converted_;
  std::vector<Batch> slots_;
  long filled_ = 0;  // batches the reader filled
  long taken_ = 0;   // batches a conversion thread took
  bool reading_done_ = false;
  bool stopped_ = false;  // a write failed
  int read_error_ = 0;
  int write_error_ = 0;

  // The writer's: lines and output lines so far, the carried texts after
  // them, and the occurrences of each line key.
  long lines_ = 0;
  long lines_written_ = 0;
  TableState state_;
  std::unordered_map<std::uint64_t, int> occurrences_;
};

ParallelLinesOutcome ParallelConversion::Run() {
  ParallelLinesOutcome outcome;
  std::vector<std::thread> threads;
  try {
    threads.emplace_back(&ParallelConversion::WriteBatches, this);
    for (int i = 0; i < how_.threads; ++i) {
      threads.emplace_back(&ParallelConversion::ConvertBatches, this);
    }
  } catch (const std::system_error&) {
    Stop();
    for (std::thread& thread : threads) thread.join();
    return outcome;
  }
  outcome.started = true;
  ReadBatches();
  for (std::thread& thread : threads) thread.join();
  outcome.lines_read = lines_;
  outcome.lines_written = lines_written_;
  outcome.read_error = read_error_;
  outcome.write_error = write_error_;
  return outcome;
}

void ParallelConversion::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    reading_done_ = true;
  }
  slot_freed_.notify_all();
  batch_filled_.notify_all();
  batch_converted_.notify_all();
}

void ParallelConversion::ReadBatches() {
  constexpr char kEndOfFileMark = 26;
  const std::size_t want = std::max<std::size_t>(how_.batch_bytes, 1);
  ByteBuffer carry;  // the bytes behind the last cut
  bool end = false;
  while (!end) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      slot_freed_.wait(lock,
                       [&] { return stopped_ || Slot(filled_).stage == Batch::Stage::kFree; });
      if (stopped_) return;
      batch = &Slot(filled_);
    }
    ByteBuffer& bytes = batch->bytes;
    bytes.clear();
    bytes.Append(carry.data(), carry.size());
    carry.clear();
    batch->read_error = 0;
    std::size_t scanned = 0;  // bytes searched for a cut place
    std::size_t cut = 0;
    for (;;) {
      if (bytes.size() >= want) {
        cut = CutPlace(bytes.view(), scanned, reader_.line_ends());
        if (cut != 0) break;
        scanned = bytes.size() > 2 ? bytes.size() - 2 : 0;
      }
      // Up to the batch size; a longer line grows the block by a batch at a
      // time, so that little is read beyond its end.
      const std::size_t old_size = bytes.size();
      const std::size_t room = old_size < want ? want - old_size : want;
      const std::size_t n = reader_.ReadRaw(bytes.Extend(room), room);
      bytes.Truncate(old_size + n);
      // The end-of-file mark ends the input: nothing behind it is converted.
      const void* mark = std::memchr(bytes.data() + old_size, kEndOfFileMark, n);
      if (mark != nullptr) {
        bytes.Truncate(static_cast<std::size_t>(static_cast<const char*>(mark) - bytes.data()) + 1);
        end = true;
        break;
      }
      if (n == 0) {
        batch->read_error = reader_.error();
        end = true;
        break;
      }
    }
    if (cut != 0) {
      carry.Append(bytes.data() + cut, bytes.size() - cut);
      bytes.Truncate(cut);
    }
    batch->in_order = bytes.size() > kLongBatches * want;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch->stage = Batch::Stage::kFilled;
      ++filled_;
      if (end) reading_done_ = true;
    }
    if (end) {
      batch_filled_.notify_all();
      batch_converted_.notify_all();
    } else {
      batch_filled_.notify_one();
    }
  }
}

void ParallelConversion::ConvertBatches() {
  MemoryLines memory(how_.line_end);
  DiagnosticVector diagnostics;
  RowSpy spy;
  Converter converter(spy, how_.converter);
  for (;;) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      batch_filled_.wait(lock, [&] { return stopped_ || taken_ < filled_ || reading_done_; });
      if (stopped_ || taken_ == filled_) return;
      batch = &Slot(taken_++);
    }
    if (!batch->in_order) {
      batch->output.clear();
      batch->diagnostics.clear();
      batch->holes.clear();
      memory.set_output(&batch->output);
      diagnostics.set_output(&batch->diagnostics);
      DiagnosticCollector collector(memory, nullptr, &diagnostics);
      collector.set_fingerprints(
          how_.fingerprints == Fingerprints::kNone ? Fingerprints::kNone : Fingerprints::kLineKeys);
      spy.set_next(&collector);
      converter.set_state(UnknownState());
      bool procedure_known = false;
      bool table_known = false;
      batch->lines = 0;
      LineReader lines(batch->bytes.view(), reader_.line_ends(), batch->read_error);
      std::string_view line;
      while (!lines.AtEnd() && lines.ReadLine(&line)) {
        const std::size_t output_begin = batch->output.size();
        const std::size_t diagnostics_begin = batch->diagnostics.size();
        const long written_before = collector.lines_written();
        collector.BeginSourceLine(line);
        converter.ConvertLine(line);
        const int row = spy.last_row();
        if ((row == kReadsProcedureRow && !procedure_known) ||
            (row == kReadsTableRow && !table_known)) {
          batch->holes.push_back({batch->lines, std::string(line), output_begin,
                                  batch->output.size(), diagnostics_begin,
                                  batch->diagnostics.size(),
                                  collector.lines_written() - written_before});
        }
        if (!procedure_known || !table_known) {
          const TableState& state = converter.state();
          procedure_known = state.procedure_statement != Unknown();
          table_known = state.table_statement != Unknown() && state.table_keyword != Unknown();
        }
        ++batch->lines;
      }
      batch->lines_written = collector.lines_written();
      batch->end_state = converter.state();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch->stage = Batch::Stage::kConverted;
    }
    batch_converted_.notify_all();
  }
}

bool ParallelConversion::Write(const std::string& bytes, std::size_t begin, std::size_t end) {
  if (begin >= end || output_.Write(bytes.data() + begin, end - begin)) return true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    write_error_ = errno != 0 ? errno : EIO;
  }
  Stop();
  return false;
}

void ParallelConversion::Emit(Diagnostic& diagnostic, long line) {
  diagnostic.line = line;
  if (how_.fingerprints != Fingerprints::kNone) {
    const std::uint64_t key = diagnostic.fingerprint;
    diagnostic.fingerprint = FingerprintOf(key, occurrences_[key]++);
  }
  log_.Append(diagnostic);
}

void ParallelConversion::WriteBatches() {
  // Converts the lines it is given with the carried texts as they are,
  // like the line-by-line loop.
  MemoryLines memory(how_.line_end);
  std::string output;
  memory.set_output(&output);
  std::vector<Diagnostic> diagnostics;
  DiagnosticVector to_vector;
  to_vector.set_output(&diagnostics);
  DiagnosticCollector collector(memory, nullptr, &to_vector);
  collector.set_fingerprints(how_.fingerprints == Fingerprints::kNone ? Fingerprints::kNone
                                                                      : Fingerprints::kLineKeys);
  Converter converter(collector, how_.converter);
  // Converts `line`, number `number`, writes its output and emits its
  // diagnostics. False when the write failed.
  auto convert_here = [&](std::string_view line, long number) {
    output.clear();
    diagnostics.clear();
    const long written_before = collector.lines_written();
    collector.BeginSourceLine(line);
    converter.ConvertLine(line);
    lines_written_ += collector.lines_written() - written_before;
    for (Diagnostic& diagnostic : diagnostics) Emit(diagnostic, number);
    return Write(output, 0, output.size());
  };

  for (long index = 0;; ++index) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      batch_converted_.wait(lock, [&] {
        return stopped_ || (index < filled_ && Slot(index).stage == Batch::Stage::kConverted) ||
               (reading_done_ && index == filled_);
      });
      if (stopped_ || index == filled_) return;
      batch = &Slot(index);
    }
    const long base = lines_;
    if (batch->in_order) {
      converter.set_state(state_);
      LineReader lines(batch->bytes.view(), reader_.line_ends(), batch->read_error);
      std::string_view line;
      while (!lines.AtEnd() && lines.ReadLine(&line)) {
        if (!convert_here(line, ++lines_)) return;
      }
      state_ = converter.state();
    } else {
      std::size_t from = 0;
      std::size_t next_diagnostic = 0;
      auto emit_up_to = [&](std::size_t end) {
        for (; next_diagnostic < end; ++next_diagnostic) {
          Diagnostic& diagnostic = batch->diagnostics[next_diagnostic];
          Emit(diagnostic, base + diagnostic.line);
        }
      };
      for (const Hole& hole : batch->holes) {
        emit_up_to(hole.diagnostics_begin);
        if (!Write(batch->output, from, hole.output_begin)) return;
        // Nothing in the batch ahead of the hole set the text its row
        // reads, so the texts as they were ahead of the batch give its
        // output.
        converter.set_state(state_);
        if (!convert_here(hole.text, base + hole.line + 1)) return;
        lines_written_ -= hole.lines_written;
        from = hole.output_end;
        next_diagnostic = hole.diagnostics_end;
      }
      emit_up_to(batch->diagnostics.size());
      if (!Write(batch->output, from, batch->output.size())) return;
      lines_written_ += batch->lines_written;
      lines_ += batch->lines;
      const TableState& end = batch->end_state;
      if (end.procedure_statement != Unknown())
        state_.procedure_statement = end.procedure_statement;
      if (end.table_statement != Unknown()) state_.table_statement = end.table_statement;
      if (end.table_keyword != Unknown()) state_.table_keyword = end.table_keyword;
    }
    Release(*batch);
  }
}

void ParallelConversion::Release(Batch& batch) {
  const int read_error = batch.read_error;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.stage = Batch::Stage::kFree;
    if (read_error != 0) read_error_ = read_error;
  }
  slot_freed_.notify_one();
}

}  // namespace

ParallelLinesOutcome ConvertLinesInParallel(LineReader& reader, ByteSink& output,
                                            DiagnosticLog& log, const ParallelLines& how) {
  ParallelConversion conversion(reader, output, log, how);
  return conversion.Run();
}

}  // namespace prg2zarvo
