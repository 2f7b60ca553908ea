#include "convert/conversion_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/converter.h"
#include "convert/line_blocks.h"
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
  // The carried texts after the batch; UnknownText() where the batch left a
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
        ring_(static_cast<std::size_t>(3 * threads)),
        state_(state),
        lines_(lines_before) {}

  // False when no thread could be started; nothing was read then.
  bool Run(ConversionLoopOutcome* outcome);

 private:
  void ConvertBatches();
  void ConvertBatch(Batch& batch, Converter& converter, MemoryLineSink& sink);
  void WriteBatches();
  bool ConvertInOrder(Batch& batch);
  bool WriteBytes(const char* data, std::size_t size, long line);
  // Adds bytes to the piece being gathered, writing what fills whole pages
  // once the piece is large enough.
  bool Stage(const char* data, std::size_t size, long line);
  bool WriteStaged(bool all, long line);

  LineReader& reader_;
  CountingSink& output_;
  const ConversionLoopOptions& options_;
  const int threads_;

  BatchRing<Batch> ring_;

  // The writer's: the first failed write, the carried texts and the count
  // of lines after the batches written.
  int write_error_ = 0;
  long failed_line_ = 0;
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
    ring_.Stop();
    for (std::thread& thread : threads) thread.join();
    return false;
  }
  BlockReader blocks(reader_, options_.batch_bytes);
  ring_.Fill(blocks);
  for (std::thread& thread : threads) thread.join();
  outcome->lines = lines_;
  outcome->read_error = ring_.read_error();
  outcome->write_error = write_error_;
  outcome->failed_line = failed_line_;
  return true;
}

void ParallelLoop::ConvertBatch(Batch& batch, Converter& converter, MemoryLineSink& sink) {
  converter.set_state(UnknownState());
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
      procedure_known = state.procedure_statement != UnknownText();
      table_known = state.table_statement != UnknownText() && state.table_keyword != UnknownText();
    }
    ++batch.lines;
  }
  batch.end_state = converter.state();
}

void ParallelLoop::ConvertBatches() {
  MemoryLineSink sink(options_.line_end);
  Converter converter(sink);
  while (Batch* batch = ring_.Take()) {
    if (!batch->in_order) ConvertBatch(*batch, converter, sink);
    ring_.Converted(*batch);
  }
}

bool ParallelLoop::WriteBytes(const char* data, std::size_t size, long line) {
  if (size == 0 || output_.Write(data, size)) return true;
  write_error_ = errno != 0 ? errno : EIO;
  failed_line_ = line;
  ring_.Stop();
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
    Batch* batch = ring_.Next(index);
    if (batch == nullptr) {
      // The end of the source (or no thread could be started, and nothing
      // was staged).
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
    if (end.procedure_statement != UnknownText())
      state_.procedure_statement = end.procedure_statement;
    if (end.table_statement != UnknownText()) state_.table_statement = end.table_statement;
    if (end.table_keyword != UnknownText()) state_.table_keyword = end.table_keyword;
    ring_.Release(*batch);
  }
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
    write_error_ = writer.error();
    failed_line_ = lines_;
    ring_.Stop();
    return false;
  }
  state_ = converter.state();
  ring_.Release(batch);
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
