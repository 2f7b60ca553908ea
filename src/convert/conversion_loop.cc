#include "convert/conversion_loop.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "convert/line_blocks.h"
#include "convert/line_memo.h"
#include "convert/line_runs.h"
#include "convert/line_writer.h"
#include "platform/processors.h"
#include "statements/table_state.h"
#include "text/page_memory.h"
#include "text/thread_string.h"

namespace prg2zarvo {

namespace {

// More threads than this only wait for each other's reads and writes, and
// the batches they hold cost memory.
constexpr int kMostThreads = 8;
// The most the loop takes of the processors it may run on when the caller
// leaves the choice to it. Three convert, read and write a large file in
// about the time a copy takes; each thread more spares little time and
// costs CPU time, in lines that come from another core's cache and in the
// turns the threads wait for each other. Where many of the lines reach the
// rules (this share of those converted on the calling thread, in percent,
// or more), converting takes the larger part of each thread's time, and
// five threads take about the time three take on ordinary text.
constexpr int kMostChosenThreads = 3;
constexpr int kMostChosenThreadsForBusyLines = 5;
constexpr long kBusyLinesPercent = 30;
// Unless the caller sets the batch size: the source bytes of a batch, and
// those the batches of all threads hold together (so that more threads take
// smaller batches, and the run's memory stays about the same). Each batch
// costs its thread a read, a wait or two and a start of the line
// classification; a batch and its output fit in the cache of the core that
// reads, converts and mostly writes it.
constexpr std::size_t kBatchBytes = 256 << 10;
constexpr std::size_t kAllBatchesBytes = 768 << 10;
// The same where the caller's sinks gather what they learn about each
// batch's lines (the batch front end's diagnostics) until it is handed on:
// what they hold grows with the batch, and their work on every line makes
// what a batch costs its thread count for less.
constexpr std::size_t kGatheringBatchBytes = 96 << 10;
// The memory that the memos of the conversion threads other than the
// calling one (which keeps its own) share: more threads remember fewer
// lines each, so that the memory of the run stays about the same.
constexpr std::size_t kOtherMemosBytes = 512 << 10;

// Which carried texts the lines of a batch converted so far have set. A
// batch is converted from unknown texts, and a line's output depends on the
// lines before it only through the carried text its row read
// (SourceLineReport::read): a line that read a text the batch has not set
// yet got its output from UnknownText(), and is converted again in order,
// with the texts left by the lines before the batch.
class TextsSetInBatch {
 public:
  // Call after converting each line of the batch, with the carried text its
  // row read and the texts after it. True when the line read a text the
  // batch had not set.
  bool ReadUnsetText(CarriedText read, const TableState& after) {
    const bool unset = (read == CarriedText::kProcedureStatement && !procedure_set_) ||
                       (read == CarriedText::kTableStatement && !table_set_);
    if (!procedure_set_ || !table_set_) {
      procedure_set_ = after.procedure_statement != unknown_;
      table_set_ = after.table_statement != unknown_ && after.table_keyword != unknown_;
    }
    return unset;
  }

 private:
  const std::string& unknown_ = UnknownText();
  bool procedure_set_ = false;
  bool table_set_ = false;
};

// The texts carried past a batch: those it set, and the others as they were
// ahead of it.
void CarryPast(const TableState& batch_end, TableState& state) {
  if (batch_end.procedure_statement != UnknownText()) {
    state.procedure_statement = batch_end.procedure_statement;
  }
  if (batch_end.table_statement != UnknownText()) state.table_statement = batch_end.table_statement;
  if (batch_end.table_keyword != UnknownText()) state.table_keyword = batch_end.table_keyword;
}

// Appends output lines to a buffer in the output format, counts them, and
// remembers the carried text that the last source line's row read.
class MemoryLineSink : public OutputSink {
 public:
  MemoryLineSink(std::string_view line_end, ByteBuffer& output)
      : line_end_(line_end), output_(output) {}

  // Where the output of the next line begins.
  struct Mark {
    std::size_t bytes;
    long lines;
  };
  Mark mark() const { return {output_.size(), lines_}; }
  // Drops the lines written since `mark`.
  void DropBackTo(const Mark& mark) {
    output_.Truncate(mark.bytes);
    lines_ = mark.lines;
  }
  void Clear() {
    output_.clear();
    lines_ = 0;
  }
  void Finish() {}
  long lines() const { return lines_; }
  CarriedText last_read() const { return last_read_; }

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& /*origin*/) override {
    // Room for PutLine's slack too, which is then given back.
    const std::size_t size = blank_count + text.size() + line_end_.size();
    PutLine(output_.Extend(size + kPutLineSlack), blank_count, text, line_end_);
    output_.Truncate(output_.size() - kPutLineSlack);
    ++lines_;
  }
  void EndSourceLine(const SourceLineReport& report) override { last_read_ = report.read; }
  void WritePassedLines(const PassedLines& passed) override {
    if (!SameLineEnd(passed.line_end, line_end_)) {
      OutputSink::WritePassedLines(passed);
      return;
    }
    output_.Append(passed.bytes.data(), passed.bytes.size());
    lines_ += passed.count;
    last_read_ = CarriedText::kNone;
  }

 private:
  std::string_view line_end_;
  ByteBuffer& output_;
  long lines_ = 0;
  CarriedText last_read_ = CarriedText::kNone;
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
  SystemError error() const override { return next_.error(); }
  std::size_t bytes() const { return bytes_; }

 private:
  ByteSink& next_;
  std::size_t bytes_ = 0;
};

// One converter and the sinks its lines go through: the caller's BatchSink,
// when there is a factory, then `lines`.
class Conversion {
 public:
  Conversion(OutputSink& lines, const ConversionLoopOptions& options,
             const BatchSinkFactory& make_sink)
      : sink_(make_sink ? make_sink(lines) : nullptr),
        converter_(sink_ ? *sink_ : lines, options.converter),
        line_end_(options.line_end) {}

  // A new batch, converted from the carried texts `state`.
  void Begin(const TableState& state) {
    converter_.set_state(state);
    if (sink_) sink_->BeginBatch();
  }
  // `dropped_nul_column` as LineRuns::Piece has it.
  void Convert(std::string_view line, bool rewrite_keys = true,
               std::size_t dropped_nul_column = 0) {
    if (sink_) {
      sink_->BeginSourceLine(line);
      if (dropped_nul_column != 0) sink_->DroppedNul(dropped_nul_column);
    }
    converter_.ConvertLine(line, rewrite_keys);
  }
  // Converts the next piece of `runs`; false at the end of the input or at a
  // failed read.
  bool ConvertNext(LineRuns& runs, LineRuns::Piece* piece) {
    if (!runs.Next(piece)) return false;
    if (piece->untouched > 0) {
      converter_.PassUntouched(piece->bytes, piece->untouched, line_end_);
    } else {
      Convert(piece->bytes, piece->rewrite_keys, piece->dropped_nul_column);
    }
    return true;
  }
  void set_memo(LineMemo* memo) { converter_.set_memo(memo); }
  // Says that the sink the lines go to is `writer`; unless the caller's
  // BatchSink stands ahead of it, the converter then puts the lines it
  // remembers straight in it.
  void set_writer(LineWriter* writer) {
    if (!sink_) converter_.set_writer(writer);
  }
  void DropLine() {
    if (sink_) sink_->DropSourceLine();
  }
  void HandOn(long lines_before, long up_to) {
    if (sink_) sink_->HandOn(lines_before, up_to);
  }
  const TableState& state() const { return converter_.state(); }
  CarriedText last_read() const { return converter_.last_read(); }

 private:
  std::unique_ptr<BatchSink> sink_;
  Converter converter_;
  std::string_view line_end_;
};

// Whether the converter takes a tab for indent, so that no line with one in
// its indent may pass untouched.
bool TabsInIndent(const ConversionLoopOptions& options) {
  return options.converter.tab_indent != TabIndent::kKeep;
}

// The source lines a piece holds.
long LinesOf(const LineRuns::Piece& piece) { return piece.untouched > 0 ? piece.untouched : 1; }

// A line whose output was left out of a batch's output because it depends
// on texts carried into the batch.
struct Hole {
  std::size_t output_offset;
  long line;  // its place among the batch's lines, from 0
  std::string text;
  std::size_t dropped_nul_column;
};

// What threads converting neighbouring slots write to line after line
// (a slot's output, its converter and sinks) is kept on cache lines apart.
constexpr std::size_t kDestructiveInterferenceSize = 128;

// The lines of a batch as the converter puts them straight in a LineWriter
// over the batch's output, with no call through a sink's table for the
// lines it remembers or converts afresh; the same marks as MemoryLineSink.
class BatchWriter {
 public:
  BatchWriter(ByteBuffer& output, std::string_view line_end, const Conversion& conversion)
      : writer_(output, line_end), conversion_(conversion) {}

  LineWriter& writer() { return writer_; }
  MemoryLineSink::Mark mark() const {
    return {writer_.bytes_put(), static_cast<long>(writer_.lines_written())};
  }
  void DropBackTo(const MemoryLineSink::Mark& mark) {
    writer_.DropBackTo(mark.bytes, static_cast<std::size_t>(mark.lines));
  }
  // Takes up the output as it stands: call once it is cleared for a batch.
  void Clear() { writer_.Resume(); }
  // Sets the output's size to the bytes put.
  void Finish() { writer_.Flush(); }
  long lines() const { return static_cast<long>(writer_.lines_written()); }
  CarriedText last_read() const { return conversion_.last_read(); }

 private:
  LineWriter writer_;
  const Conversion& conversion_;
};

// A slot's converter and the sinks its lines go through, made before any
// thread starts and kept from batch to batch. With the caller's BatchSink
// the lines go to the slot's output through `lines`; without one the
// converter puts them there itself, through `direct`'s writer.
struct alignas(kDestructiveInterferenceSize) SlotConversion {
  SlotConversion(ByteBuffer& output, const ConversionLoopOptions& options,
                 const BatchSinkFactory& make_sink)
      : lines(options.line_end, output),
        // Holds `conversion` only to ask it later.
        direct(output, options.line_end, conversion),
        conversion(make_sink ? static_cast<OutputSink&>(lines) : direct.writer(), options,
                   make_sink),
        writes_directly(!make_sink) {
    if (writes_directly) conversion.set_writer(&direct.writer());
  }

  MemoryLineSink lines;
  BatchWriter direct;
  Conversion conversion;
  const bool writes_directly;
};

// The output buffers of the batches being converted or waiting to be
// written, one for each slot of the ring. A thread that converts a batch
// takes the free buffer it used last, if there is one: it then puts the
// output into memory its core wrote last, not into memory that another
// core's cache holds.
class OutputBuffers {
 public:
  explicit OutputBuffers(std::size_t count) : buffers_(count) {}

  // Swaps a free buffer into `output` (which holds none), the one `thread`
  // used last if it is free; returns its place, for Give.
  std::size_t Take(int thread, ByteBuffer& output) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t taken = buffers_.size();
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
      if (!buffers_[i].free) continue;
      if (taken == buffers_.size() || buffers_[i].last_user == thread) taken = i;
      if (buffers_[i].last_user == thread) break;
    }
    Buffer& buffer = buffers_[taken];
    buffer.free = false;
    buffer.last_user = thread;
    std::swap(buffer.bytes, output);
    return taken;
  }
  // Swaps the buffer taken at `place` out of `output` and frees it.
  void Give(std::size_t place, ByteBuffer& output) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(buffers_[place].bytes, output);
    buffers_[place].free = true;
  }

 private:
  struct Buffer {
    ByteBuffer bytes;
    int last_user = -1;
    bool free = true;
  };
  std::mutex mutex_;
  std::vector<Buffer> buffers_;
};

struct alignas(kDestructiveInterferenceSize) Batch {
  // Source bytes that begin at the start of a line and end at the end of
  // one (or at the end of the input).
  ByteBuffer bytes;
  // A block that holds a long line is converted by the thread that writes
  // it, in order, straight to the output, so that its line is not copied
  // once more.
  bool in_order = false;
  SystemError read_error;  // the failure of the read behind the bytes, if any
  long lines = 0;          // lines converted
  long output_lines = 0;   // lines in `output`
  // Taken from the OutputBuffers while the batch is converted and until it
  // is written: the buffer's bytes are swapped in and out, so the slot's
  // sink, which holds this object, writes into whichever buffer it holds.
  ByteBuffer output;
  std::size_t output_place = 0;
  std::vector<Hole> holes;
  // The carried texts after the batch; UnknownText() where the batch left a
  // text as it found it.
  TableState end_state;
  std::unique_ptr<SlotConversion> slot;
};

// The caller's thread and the threads the loop starts take turns at reading
// the source in blocks cut at line ends, convert their blocks side by side,
// each from unknown carried texts, and take turns at writing the batches in
// order, converting the holes and the blocks that hold a long line with the
// carried texts known by then.
class ParallelLoop {
 public:
  // `writer` and `in_order` convert in order straight to `output`; the
  // lines before the loop left the carried texts `state` after
  // `lines_before` lines. With `memo`, the memo `in_order` used, the
  // conversion threads remember lines, the calling one in `memo`, and
  // `in_order` no longer does.
  ParallelLoop(LineReader& reader, CountingSink& output, LineWriter& writer, Conversion& in_order,
               const ConversionLoopOptions& options, const BatchSinkFactory& make_sink, int threads,
               std::size_t batch_bytes, const TableState& state, long lines_before, LineMemo* memo)
      : reader_(reader),
        output_(output),
        writer_(writer),
        in_order_(in_order),
        options_(options),
        threads_(threads),
        batch_bytes_(batch_bytes),
        // Room for every thread to hold a batch and for one more converted
        // and waiting for the batch ahead of it.
        ring_(static_cast<std::size_t>(threads + 1)),
        outputs_(ring_.slot_count()),
        state_(state),
        lines_(lines_before),
        hole_lines_(options.line_end, hole_output_),
        holes_(hole_lines_, options, make_sink) {
    for (std::size_t i = 0; i < ring_.slot_count(); ++i) {
      Batch& batch = ring_.slot(i);
      batch.slot = std::make_unique<SlotConversion>(batch.output, options, make_sink);
    }
    if (memo != nullptr) {
      in_order_.set_memo(nullptr);
      memos_.push_back(memo);
      for (int i = 1; i < threads; ++i) {
        own_memos_.push_back(std::make_unique<LineMemo>(
            LineMemoSize().Within(kOtherMemosBytes / static_cast<std::size_t>(threads - 1))));
        memos_.push_back(own_memos_.back().get());
      }
    }
  }

  // False when no thread could be started beside the caller's; nothing was
  // read then. What a thread throws (memory running out) stops the loop and
  // is thrown on once every thread ended.
  bool Run(ConversionLoopOutcome* outcome);

 private:
  // Runs `work` (a thread's loop); what it throws is kept for Run.
  template <typename Work>
  void Catching(Work work);
  // A conversion thread's loop; it remembers lines in `memo` (null: none).
  // `thread` counts the conversion threads from 0, the calling one.
  void ConvertBatches(BlockReader& blocks, LineMemo* memo, int thread);
  void ConvertBatch(Batch& batch);
  // ConvertBatch's body, for MemoryLineSink or BatchWriter.
  template <typename Lines>
  void ConvertBatchInto(Batch& batch, Lines& lines);
  // Writes a converted batch, the next in order; false when a write failed.
  bool WriteBatch(Batch& batch);
  bool WriteConverted(Batch& batch);
  bool ConvertInOrder(Batch& batch);
  bool WriteBytes(const char* data, std::size_t size, long line);
  // Writes `size` bytes behind those put before, in pieces that end on page
  // boundaries of the output: a write that ends part way into a page makes
  // the next one find and lock that page again. The bytes are written where
  // they stand; only those that join them to the bytes put before, less than
  // a page (and the output of the holes between), are copied.
  bool Put(const char* data, std::size_t size, long line);
  // Writes the bytes put and not written yet.
  bool WriteJoint(long line);

  LineReader& reader_;
  CountingSink& output_;
  LineWriter& writer_;
  Conversion& in_order_;
  const ConversionLoopOptions& options_;
  const int threads_;
  const std::size_t batch_bytes_;

  BatchRing<Batch> ring_;
  OutputBuffers outputs_;
  // Each conversion thread's memo, if they remember lines (the calling
  // thread's first), and those of them the loop made.
  std::vector<LineMemo*> memos_;
  std::vector<std::unique_ptr<LineMemo>> own_memos_;

  // The writing thread's (one at a time): the first failed write, the
  // carried texts and the counts of lines after the batches written, the
  // bytes put and not yet written (less than a page, or the output of holes
  // behind them), and the conversion of the holes, one at a time.
  SystemError write_error_;
  long failed_line_ = 0;
  TableState state_;
  long lines_;
  long lines_written_ = 0;
  ByteBuffer joint_;
  ByteBuffer hole_output_;
  MemoryLineSink hole_lines_;
  Conversion holes_;

  std::mutex failure_mutex_;
  std::exception_ptr failure_;
};

template <typename Work>
void ParallelLoop::Catching(Work work) {
  try {
    work();
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(failure_mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    ring_.Stop();
  }
}

bool ParallelLoop::Run(ConversionLoopOutcome* outcome) {
  // The caller's thread converts beside as many threads as can be started.
  BlockReader blocks(reader_, batch_bytes_);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(threads_ - 1));
  try {
    for (int i = 1; i < threads_; ++i) {
      LineMemo* memo = memos_.empty() ? nullptr : memos_[static_cast<std::size_t>(i)];
      threads.emplace_back([this, &blocks, memo, i] { ConvertBatches(blocks, memo, i); });
    }
  } catch (const std::system_error&) {
    if (threads.empty()) return false;
  }
  ConvertBatches(blocks, memos_.empty() ? nullptr : memos_[0], 0);
  for (std::thread& thread : threads) thread.join();
  if (failure_) std::rethrow_exception(failure_);
  if (!ring_.stopped()) WriteJoint(lines_);
  outcome->lines = lines_;
  outcome->lines_written = static_cast<long>(writer_.lines_written()) + lines_written_;
  outcome->read_error = ring_.read_error();
  outcome->write_error = write_error_;
  outcome->failed_line = failed_line_;
  return true;
}

void ParallelLoop::ConvertBatch(Batch& batch) {
  if (batch.slot->writes_directly) {
    ConvertBatchInto(batch, batch.slot->direct);
  } else {
    ConvertBatchInto(batch, batch.slot->lines);
  }
}

template <typename Lines>
void ParallelLoop::ConvertBatchInto(Batch& batch, Lines& lines) {
  Conversion& conversion = batch.slot->conversion;
  // A page free ahead of the output, for the bytes that the batches before
  // leave short of a page boundary: the batch is then written in one call.
  batch.output.ClearBehind(kPageBytes);
  // Room for the output of a block, a little longer than the block, made at
  // once rather than grown.
  batch.output.Reserve(batch_bytes_ + batch_bytes_ / 4);
  lines.Clear();
  batch.holes.clear();
  batch.lines = 0;
  conversion.Begin(UnknownState());
  TextsSetInBatch texts;
  LineReader reader(batch.bytes.view(), reader_.line_ends(), batch.read_error);
  LineRuns runs(reader, options_.line_end, TabsInIndent(options_));
  LineRuns::Piece piece;
  for (;;) {
    const MemoryLineSink::Mark mark = lines.mark();
    if (!conversion.ConvertNext(runs, &piece)) break;
    // Untouched lines read and set no carried text.
    if (piece.untouched == 0 && texts.ReadUnsetText(lines.last_read(), conversion.state())) {
      lines.DropBackTo(mark);
      conversion.DropLine();
      batch.holes.push_back(
          {mark.bytes, batch.lines, std::string(piece.bytes), piece.dropped_nul_column});
    }
    batch.lines += LinesOf(piece);
  }
  lines.Finish();
  batch.output_lines = lines.lines();
  batch.end_state = conversion.state();
}

void ParallelLoop::ConvertBatches(BlockReader& blocks, LineMemo* memo, int thread) {
  Catching([&] {
    ByteBuffer own;  // where this thread reads its blocks
    while (Batch* batch = ring_.Read(blocks, own)) {
      batch->slot->conversion.set_memo(memo);
      if (!batch->in_order) {
        batch->output_place = outputs_.Take(thread, batch->output);
        ConvertBatch(*batch);
        // Its lines are converted: the bytes are not needed any more.
        std::swap(own, batch->bytes);
      }
      ring_.Converted(*batch, [this](Batch& next) { return WriteBatch(next); });
    }
  });
}

bool ParallelLoop::WriteBytes(const char* data, std::size_t size, long line) {
  if (size == 0 || output_.Write(data, size)) return true;
  write_error_ = FailureOf(output_);
  failed_line_ = line;
  ring_.Stop();
  return false;
}

bool ParallelLoop::Put(const char* data, std::size_t size, long line) {
  if (size == 0) return true;
  if (joint_.size() > 0) {
    // The joint is filled up to the next page boundary and written.
    const std::size_t at = output_.bytes() + joint_.size();
    const std::size_t take = std::min(size, (kPageBytes - at % kPageBytes) % kPageBytes);
    joint_.Append(data, take);
    data += take;
    size -= take;
    if (size == 0) return true;
    if (!WriteJoint(line)) return false;
  }
  const std::size_t written = output_.bytes();
  const std::size_t end = (written + size) / kPageBytes * kPageBytes;
  const std::size_t whole = end > written ? end - written : 0;
  if (!WriteBytes(data, whole, line)) return false;
  joint_.Append(data + whole, size - whole);
  return true;
}

bool ParallelLoop::WriteJoint(long line) {
  if (!WriteBytes(joint_.data(), joint_.size(), line)) return false;
  joint_.clear();
  return true;
}

bool ParallelLoop::WriteBatch(Batch& batch) {
  if (batch.in_order) return WriteJoint(lines_ + 1) && ConvertInOrder(batch);
  const bool written = WriteConverted(batch);
  outputs_.Give(batch.output_place, batch.output);
  return written;
}

bool ParallelLoop::WriteConverted(Batch& batch) {
  const long before = lines_;
  std::size_t from = 0;
  // The bytes put before and not written go ahead of the batch's output;
  // the holes' places move with them.
  std::size_t shift = 0;
  if (joint_.size() > 0 && joint_.size() <= batch.output.room_ahead()) {
    shift = joint_.size();
    std::memcpy(batch.output.Prepend(shift), joint_.data(), shift);
    joint_.clear();
  }
  for (const Hole& hole : batch.holes) {
    const std::size_t hole_offset = hole.output_offset + shift;
    const long line = before + hole.line + 1;
    if (!Put(batch.output.data() + from, hole_offset - from, line)) return false;
    batch.slot->conversion.HandOn(before, hole.line);
    // Nothing in the batch ahead of the hole set the text its row reads,
    // so the texts as they were ahead of the batch give its output.
    holes_.Begin(state_);
    holes_.Convert(hole.text, true, hole.dropped_nul_column);
    holes_.HandOn(line - 1, 1);
    lines_written_ += hole_lines_.lines();
    const bool put = Put(hole_output_.data(), hole_output_.size(), line);
    hole_lines_.Clear();
    if (!put) return false;
    from = hole_offset;
  }
  lines_ += batch.lines;
  lines_written_ += batch.output_lines;
  if (!Put(batch.output.data() + from, batch.output.size() - from, lines_)) return false;
  batch.slot->conversion.HandOn(before, batch.lines);
  CarryPast(batch.end_state, state_);
  return true;
}

bool ParallelLoop::ConvertInOrder(Batch& batch) {
  // The texts carried into the batch are known here, so the lines are
  // converted as the line-by-line loop converts them; a long line goes
  // through the writer without being buffered.
  const long before = lines_;
  in_order_.Begin(state_);
  LineReader reader(batch.bytes.view(), reader_.line_ends(), batch.read_error);
  LineRuns runs(reader, options_.line_end, TabsInIndent(options_));
  LineRuns::Piece piece;
  while (in_order_.ConvertNext(runs, &piece)) {
    lines_ += LinesOf(piece);
    if (writer_.error()) break;
  }
  if (!writer_.Flush()) {
    write_error_ = writer_.error();
    failed_line_ = lines_;
    ring_.Stop();
    return false;
  }
  in_order_.HandOn(before, lines_ - before);
  state_ = in_order_.state();
  return true;
}

// ConversionThreads on the processors this process may run on.
int ThreadsFor(const ConversionLoopOptions& options, long lines, long converted_lines) {
  return ConversionThreads(options, ProcessorsAvailable(), lines, converted_lines);
}

std::size_t BatchBytesFor(const ConversionLoopOptions& options, bool gathering, int threads) {
  if (options.batch_bytes > 0) return options.batch_bytes;
  if (gathering) return kGatheringBatchBytes;
  return std::min(kBatchBytes, kAllBatchesBytes / static_cast<std::size_t>(std::max(threads, 1)));
}

}  // namespace

int ConversionThreads(const ConversionLoopOptions& options, int processors, long lines,
                      long converted_lines) {
  if (options.threads > 0) return std::min(options.threads, kMostThreads);
  const bool busy = lines > 0 && converted_lines * 100 >= kBusyLinesPercent * lines;
  // Threads beyond the processors the process may use only take turns.
  return std::clamp(processors, 1, busy ? kMostChosenThreadsForBusyLines : kMostChosenThreads);
}

ConversionLoopOutcome RunConversionLoop(LineReader& reader, ByteSink& output,
                                        const ConversionLoopOptions& options,
                                        const BatchSinkFactory& make_sink) {
  ConversionLoopOutcome outcome;
  CountingSink counted(output);
  LineWriter writer(counted, options.line_end);
  Conversion in_order(writer, options, make_sink);
  LineMemo* memo = options.remember_lines ? &ThreadObject<LineMemo>() : nullptr;
  in_order.set_memo(memo);
  in_order.set_writer(&writer);
  const int threads = ThreadsFor(options, 0, 0);
  const std::size_t batch_bytes = BatchBytesFor(options, make_sink != nullptr, threads);
  std::size_t bytes = 0;
  // What the sink gathered is handed on a batch's worth of source at a
  // time, so that it holds little.
  std::size_t bytes_handed_on = 0;
  bool parallel_tried = false;
  long converted_lines = 0;  // lines that reached the rules
  LineRuns runs(reader, options.line_end, TabsInIndent(options));
  LineRuns::Piece piece;
  while (!reader.AtEnd()) {
    if (threads > 1 && !parallel_tried && bytes >= options.sequential_bytes) {
      parallel_tried = true;
      // The lines converted so far go out ahead of the batches.
      if (!writer.Flush()) {
        outcome.write_error = writer.error();
        outcome.failed_line = outcome.lines;
        return outcome;
      }
      in_order.HandOn(0, outcome.lines);
      const int parallel_threads = ThreadsFor(options, outcome.lines, converted_lines);
      ParallelLoop parallel(reader, counted, writer, in_order, options, make_sink, parallel_threads,
                            BatchBytesFor(options, make_sink != nullptr, parallel_threads),
                            in_order.state(), outcome.lines, memo);
      if (parallel.Run(&outcome)) return outcome;
      in_order.set_memo(memo);
    }
    if (!in_order.ConvertNext(runs, &piece)) break;
    outcome.lines += LinesOf(piece);
    if (piece.untouched == 0) ++converted_lines;
    bytes += piece.untouched > 0 ? piece.bytes.size() : piece.bytes.size() + 1;
    if (writer.error()) {
      outcome.write_error = writer.error();
      outcome.failed_line = outcome.lines;
      return outcome;
    }
    if (bytes - bytes_handed_on >= batch_bytes) {
      in_order.HandOn(0, outcome.lines);
      bytes_handed_on = bytes;
    }
  }
  outcome.read_error = reader.error();
  if (!writer.Flush()) outcome.write_error = writer.error();
  in_order.HandOn(0, outcome.lines);
  outcome.lines_written = static_cast<long>(writer.lines_written());
  return outcome;
}

}  // namespace prg2zarvo
