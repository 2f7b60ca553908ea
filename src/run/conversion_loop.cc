#include "run/conversion_loop.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "run/converter.h"
#include "statements/table_state.h"

namespace prg2zarvo {

namespace {

constexpr int kMostThreads = 12;
// The writer hands the output to the file in pieces of about this size that
// end on a page boundary of the file: a write that ends part way into a
// page makes the next one find and lock that page again, and many small
// writes cost more than one copy into a larger piece.
constexpr std::size_t kWritePieceBytes = 256 << 10;
constexpr std::size_t kPageBytes = 4096;
// A block this many batch sizes long holds a long line.
constexpr std::size_t kLongBlockBatches = 16;

// Only two rows read the texts carried from line to line: CLOSE PROCEDURE
// the procedure statement, a bare USE the table statement and keyword. Each
// leaves the text it read empty, and every other row that changes a text
// sets it from its own line alone, so a line's output depends on the lines
// before it only through these two rows.
constexpr int kReadsProcedureRow = 9;
constexpr int kReadsTableRow = 32;

// Stands for a carried text that the lines converted so far did not set. No
// row can set it: a NUL never reaches a line from the reader, and every
// value a row remembers is at least three characters long or one blank.
const std::string& Unknown() {
  static const std::string unknown(1, '\0');
  return unknown;
}

// Bytes appended without being set first: std::string would write every
// byte twice when it grows, and keep the bytes set ahead of a read that
// returned fewer.
class ByteBuffer {
 public:
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data_.get(), size_); }
  void clear() { size_ = 0; }
  // Drops the bytes from `size` on.
  void Truncate(std::size_t size) { size_ = size; }
  // Room for `n` more bytes at the end, to be written by the caller.
  char* Extend(std::size_t n) {
    if (n > capacity_ - size_) Grow(std::max(size_ + n, 2 * capacity_));
    char* at = data_.get() + size_;
    size_ += n;
    return at;
  }
  void Append(const char* bytes, std::size_t n) {
    if (n > 0) std::memcpy(Extend(n), bytes, n);
  }
  // Drops the first `n` bytes (at most size()), moving the rest to the front.
  void DropFront(std::size_t n) {
    if (n < size_) std::memmove(data_.get(), data_.get() + n, size_ - n);
    size_ -= n;
  }

 private:
  void Grow(std::size_t capacity) {
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Appends output lines to a buffer in the output format, and remembers the
// statement row of the last source line.
class MemoryLineSink : public OutputSink {
 public:
  explicit MemoryLineSink(std::string_view line_end) : line_end_(line_end) {}

  void set_output(ByteBuffer* output) { output_ = output; }
  int last_row() const { return last_row_; }

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& /*origin*/) override {
    char* out = output_->Extend(blank_count + text.size() + line_end_.size());
    std::memset(out, ' ', blank_count);
    out += blank_count;
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    std::memcpy(out + text.size(), line_end_.data(), line_end_.size());
  }
  void EndSourceLine(const SourceLineReport& report) override { last_row_ = report.row; }

 private:
  std::string_view line_end_;
  ByteBuffer* output_ = nullptr;
  int last_row_ = 0;
};

// Passes bytes on to another sink and counts those written.
class CountingSink : public ByteSink {
 public:
  explicit CountingSink(ByteSink& next) : next_(next) {}
  bool Write(const char* data, std::size_t size) override {
    if (!next_.Write(data, size)) return false;
    bytes_ += size;
    return true;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  ByteSink& next_;
  std::size_t bytes_ = 0;
};

// A line whose output was left out of a batch's output because it depends
// on texts carried into the batch.
struct Hole {
  std::size_t output_offset;
  long line;  // its place among the batch's lines, from 0
  std::string text;
};

struct Batch {
  enum class Stage { kFree, kFilled, kConverted };

  Stage stage = Stage::kFree;
  // Source bytes that begin at the start of a line and end at the end of
  // one (or at the end of the input).
  ByteBuffer bytes;
  // A block that holds a long line is converted by the writer, in order,
  // straight to the output, so that its line is not copied once more.
  bool in_order = false;
  int read_error = 0;  // the read behind the bytes failed with this errno
  long lines = 0;      // lines converted
  ByteBuffer output;
  std::vector<Hole> holes;
  // The carried texts after the batch; Unknown() where the batch left a
  // text as it found it.
  TableState end_state;
};

// One thread (the caller's) reads the source in blocks cut at line ends,
// conversion threads cut and convert blocks side by side, each from unknown
// carried texts, and one thread writes the batches in order, converting the
// holes with the carried texts known by then.
class ParallelLoop {
 public:
  ParallelLoop(LineReader& reader, CountingSink& output, const ConversionLoopOptions& options,
               int threads, const TableState& state, long lines_before)
      : reader_(reader),
        output_(output),
        options_(options),
        threads_(threads),
        // Room for every thread to hold a batch and two more waiting, so
        // that a slow thread or a slow write does not stall the others.
        slots_(static_cast<std::size_t>(3 * threads)),
        state_(state),
        lines_(lines_before) {}

  // False when no thread could be started; nothing was read then.
  bool Run(ConversionLoopOutcome* outcome);

 private:
  Batch& Slot(long index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }
  void ReadBatches();
  void ConvertBatches();
  void ConvertBatch(Batch& batch, Converter& converter, MemoryLineSink& sink);
  void WriteBatches();
  bool ConvertInOrder(Batch& batch);
  void Release(Batch& batch);
  bool WriteBytes(const char* data, std::size_t size, long line);
  // Adds bytes to the piece being gathered, writing what fills whole pages
  // once the piece is large enough.
  bool Stage(const char* data, std::size_t size, long line);
  bool WriteStaged(bool all, long line);
  void Stop();

  LineReader& reader_;
  CountingSink& output_;
  const ConversionLoopOptions& options_;
  const int threads_;

  std::mutex mutex_;
  std::condition_variable slot_freed_;
  std::condition_variable batch_filled_;
  std::condition_variable batch_converted_;
  std::vector<Batch> slots_;
  long filled_ = 0;  // batches the reader filled
  long taken_ = 0;   // batches a conversion thread took
  bool reading_done_ = false;
  bool stopped_ = false;  // a write failed
  int write_error_ = 0;
  long failed_line_ = 0;
  int read_error_ = 0;

  // The writer's: the carried texts and the count of lines after the
  // batches written.
  TableState state_;
  long lines_;
  ByteBuffer staged_;  // output not yet written
};

bool ParallelLoop::Run(ConversionLoopOutcome* outcome) {
  std::vector<std::thread> threads;
  try {
    threads.emplace_back(&ParallelLoop::WriteBatches, this);
    for (int i = 0; i < threads_; ++i) threads.emplace_back(&ParallelLoop::ConvertBatches, this);
  } catch (const std::system_error&) {
    Stop();
    for (std::thread& thread : threads) thread.join();
    return false;
  }
  ReadBatches();
  for (std::thread& thread : threads) thread.join();
  outcome->lines = lines_;
  outcome->read_error = read_error_;
  outcome->write_error = write_error_;
  outcome->failed_line = failed_line_;
  return true;
}

void ParallelLoop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    reading_done_ = true;
  }
  slot_freed_.notify_all();
  batch_filled_.notify_all();
  batch_converted_.notify_all();
}

// Where a block can be cut so that what follows starts a line exactly as
// the line reader would start it: behind a line end that ends a line
// whatever came before it in the line. In DOS mode that is a carriage return
// whose previous byte is not a line feed (only a line feed of the line can
// keep one from ending it), taken with the line feed behind it; the
// carriage return must not be the last byte, or the line feed that may
// follow is not known yet. 0 when the block holds no such place.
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

void ParallelLoop::ReadBatches() {
  constexpr char kEndOfFileMark = 26;
  const std::size_t want = std::max<std::size_t>(options_.batch_bytes, 1);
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
    std::size_t scanned = 0;  // bytes searched for a cut place or a mark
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
    batch->in_order = bytes.size() > kLongBlockBatches * want;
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

void ParallelLoop::ConvertBatch(Batch& batch, Converter& converter, MemoryLineSink& sink) {
  TableState unknown;
  unknown.procedure_statement = Unknown();
  unknown.table_statement = Unknown();
  unknown.table_keyword = Unknown();
  converter.set_state(unknown);
  batch.output.clear();
  batch.holes.clear();
  batch.lines = 0;
  sink.set_output(&batch.output);
  LineReader reader(batch.bytes.view(), reader_.line_ends(), batch.read_error);
  bool procedure_known = false;
  bool table_known = false;
  std::string_view line;
  while (!reader.AtEnd() && reader.ReadLine(&line)) {
    const std::size_t mark = batch.output.size();
    converter.ConvertLine(line);
    const int row = sink.last_row();
    if ((row == kReadsProcedureRow && !procedure_known) ||
        (row == kReadsTableRow && !table_known)) {
      batch.output.Truncate(mark);
      batch.holes.push_back({mark, batch.lines, std::string(line)});
    }
    if (!procedure_known || !table_known) {
      const TableState& state = converter.state();
      procedure_known = state.procedure_statement != Unknown();
      table_known = state.table_statement != Unknown() && state.table_keyword != Unknown();
    }
    ++batch.lines;
  }
  batch.end_state = converter.state();
}

void ParallelLoop::ConvertBatches() {
  MemoryLineSink sink(options_.line_end);
  Converter converter(sink);
  for (;;) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      batch_filled_.wait(lock, [&] { return stopped_ || taken_ < filled_ || reading_done_; });
      if (stopped_ || taken_ == filled_) return;
      batch = &Slot(taken_++);
    }
    if (!batch->in_order) ConvertBatch(*batch, converter, sink);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch->stage = Batch::Stage::kConverted;
    }
    batch_converted_.notify_one();
  }
}

bool ParallelLoop::WriteBytes(const char* data, std::size_t size, long line) {
  if (size == 0 || output_.Write(data, size)) return true;
  const int error = errno != 0 ? errno : EIO;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    write_error_ = error;
    failed_line_ = line;
  }
  Stop();
  return false;
}

bool ParallelLoop::Stage(const char* data, std::size_t size, long line) {
  staged_.Append(data, size);
  return staged_.size() < kWritePieceBytes || WriteStaged(false, line);
}

bool ParallelLoop::WriteStaged(bool all, long line) {
  const std::size_t written = output_.bytes();
  const std::size_t n =
      all ? staged_.size() : (written + staged_.size()) / kPageBytes * kPageBytes - written;
  if (!WriteBytes(staged_.data(), n, line)) return false;
  staged_.DropFront(n);
  return true;
}

void ParallelLoop::WriteBatches() {
  // Holes are converted straight into the piece being gathered.
  MemoryLineSink sink(options_.line_end);
  Converter converter(sink);
  sink.set_output(&staged_);
  for (long index = 0;; ++index) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      batch_converted_.wait(lock, [&] {
        return stopped_ || (index < filled_ && Slot(index).stage == Batch::Stage::kConverted) ||
               (reading_done_ && index == filled_);
      });
      if (stopped_) return;
      batch = index == filled_ ? nullptr : &Slot(index);
    }
    if (batch == nullptr) {
      WriteStaged(true, lines_);
      return;
    }
    if (batch->in_order) {
      if (!WriteStaged(true, lines_ + 1) || !ConvertInOrder(*batch)) return;
      continue;
    }
    std::size_t from = 0;
    for (const Hole& hole : batch->holes) {
      const long line = lines_ + hole.line + 1;
      if (!Stage(batch->output.data() + from, hole.output_offset - from, line)) return;
      // Nothing in the batch ahead of the hole set the text its row reads,
      // so the texts as they were ahead of the batch give its output.
      converter.set_state(state_);
      converter.ConvertLine(hole.text);
      from = hole.output_offset;
    }
    lines_ += batch->lines;
    if (!Stage(batch->output.data() + from, batch->output.size() - from, lines_)) return;
    const TableState& end = batch->end_state;
    if (end.procedure_statement != Unknown()) state_.procedure_statement = end.procedure_statement;
    if (end.table_statement != Unknown()) state_.table_statement = end.table_statement;
    if (end.table_keyword != Unknown()) state_.table_keyword = end.table_keyword;
    Release(*batch);
  }
}

void ParallelLoop::Release(Batch& batch) {
  const int read_error = batch.read_error;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.stage = Batch::Stage::kFree;
    if (read_error != 0) read_error_ = read_error;
  }
  slot_freed_.notify_one();
}

bool ParallelLoop::ConvertInOrder(Batch& batch) {
  // The texts carried into the batch are known here, so the lines are
  // converted as the line-by-line loop converts them; a long line goes
  // through the writer without being buffered.
  LineWriter writer(output_, options_.line_end);
  Converter converter(writer);
  converter.set_state(state_);
  LineReader reader(batch.bytes.view(), reader_.line_ends(), batch.read_error);
  std::string_view line;
  while (!reader.AtEnd() && reader.ReadLine(&line)) {
    ++lines_;
    converter.ConvertLine(line);
    if (writer.error() != 0) break;
  }
  if (!writer.Flush()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      write_error_ = writer.error();
      failed_line_ = lines_;
    }
    Stop();
    return false;
  }
  state_ = converter.state();
  Release(batch);
  return true;
}

int ThreadsFor(const ConversionLoopOptions& options) {
  if (options.threads > 0) return options.threads;
  const int present = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(present, 1, kMostThreads);
}

}  // namespace

ConversionLoopOutcome RunConversionLoop(LineReader& reader, ByteSink& output,
                                        const ConversionLoopOptions& options) {
  ConversionLoopOutcome outcome;
  CountingSink counted(output);
  LineWriter writer(counted, options.line_end);
  Converter converter(writer);
  const int threads = ThreadsFor(options);
  std::size_t bytes = 0;
  bool parallel_tried = false;
  std::string_view line;
  while (!reader.AtEnd()) {
    if (threads > 1 && !parallel_tried && bytes >= options.sequential_bytes) {
      parallel_tried = true;
      // The lines converted so far go out ahead of the batches.
      if (!writer.Flush()) {
        outcome.write_error = writer.error();
        outcome.failed_line = outcome.lines;
        return outcome;
      }
      ParallelLoop parallel(reader, counted, options, threads, converter.state(), outcome.lines);
      if (parallel.Run(&outcome)) return outcome;
    }
    if (!reader.ReadLine(&line)) break;
    ++outcome.lines;
    bytes += line.size() + 1;
    converter.ConvertLine(line);
    if (writer.error() != 0) {
      outcome.write_error = writer.error();
      outcome.failed_line = outcome.lines;
      return outcome;
    }
  }
  outcome.read_error = reader.error();
  if (!writer.Flush()) outcome.write_error = writer.error();
  return outcome;
}

}  // namespace prg2zarvo
