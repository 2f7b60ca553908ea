#include "batch/parallel_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "convert/line_blocks.h"
#include "statements/table_state.h"

namespace prg2zarvo {

namespace {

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
  // The carried texts after the batch; UnknownText() where the batch left a
  // text as it found it.
  TableState end_state;
};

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
        ring_(static_cast<std::size_t>(2 * std::max(how.threads, 1) + 2)) {}

  ParallelLinesOutcome Run();

 private:
  void ConvertBatches();
  void WriteBatches();
  bool Write(const std::string& bytes, std::size_t begin, std::size_t end);
  void Emit(Diagnostic& diagnostic, long line);

  LineReader& reader_;
  ByteSink& output_;
  DiagnosticLog& log_;
  const ParallelLines& how_;

  BatchRing<Batch> ring_;

  // The writer's: the first failed write, lines and output lines so far, the carried texts after
  // them, and the occurrences of each line key.
  long lines_ = 0;
  int write_error_ = 0;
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
    ring_.Stop();
    for (std::thread& thread : threads) thread.join();
    return outcome;
  }
  outcome.started = true;
  BlockReader blocks(reader_, how_.batch_bytes);
  ring_.Fill(blocks);
  for (std::thread& thread : threads) thread.join();
  outcome.lines_read = lines_;
  outcome.lines_written = lines_written_;
  outcome.read_error = ring_.read_error();
  outcome.write_error = write_error_;
  return outcome;
}

void ParallelConversion::ConvertBatches() {
  MemoryLines memory(how_.line_end);
  DiagnosticVector diagnostics;
  RowSpy spy;
  Converter converter(spy, how_.converter);
  while (Batch* batch = ring_.Take()) {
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
          procedure_known = state.procedure_statement != UnknownText();
          table_known =
              state.table_statement != UnknownText() && state.table_keyword != UnknownText();
        }
        ++batch->lines;
      }
      batch->lines_written = collector.lines_written();
      batch->end_state = converter.state();
    }
    ring_.Converted(*batch);
  }
}

bool ParallelConversion::Write(const std::string& bytes, std::size_t begin, std::size_t end) {
  if (begin >= end || output_.Write(bytes.data() + begin, end - begin)) return true;
  write_error_ = errno != 0 ? errno : EIO;
  ring_.Stop();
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
    Batch* batch = ring_.Next(index);
    if (batch == nullptr) return;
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
      if (end.procedure_statement != UnknownText())
        state_.procedure_statement = end.procedure_statement;
      if (end.table_statement != UnknownText()) state_.table_statement = end.table_statement;
      if (end.table_keyword != UnknownText()) state_.table_keyword = end.table_keyword;
    }
    ring_.Release(*batch);
  }
}

}  // namespace

ParallelLinesOutcome ConvertLinesInParallel(LineReader& reader, ByteSink& output,
                                            DiagnosticLog& log, const ParallelLines& how) {
  ParallelConversion conversion(reader, output, log, how);
  return conversion.Run();
}

}  // namespace prg2zarvo
