// Whole-file conversion: bytes in, output bytes out, through the line reader,
// the converter, the line writer and the conversion loop the program uses.
// Besides crashes and sanitizer reports it checks what every conversion must
// give:
// - the reader cuts the same lines whatever its buffer size, whether lines
//   are copied or viewed, read from a source or from memory in place, and
//   when the rest of the source is taken raw after some lines and cut again;
//   no line holds NUL, character 26 or (with line-feed line ends) a line feed;
// - LineRuns cuts the same lines, and every line it puts in a run of
//   untouched lines is one the converter writes as it stands and reports
//   nothing about;
// - the writer's bytes are the lines handed to it, each followed by its line
//   end, whatever its buffer size;
// - every line written for a source line carries that line's indent as its
//   blank count, the PICTURE warning first and the output statement last,
//   and each line's origin agrees with its text;
// - a converter that remembers lines (in a memo kept from input to input,
//   and in one small enough that lines push each other out) makes every
//   call on its sink and leaves every carried text as one that converts
//   each line afresh;
// - the conversion loop, on one thread and on several with small batches,
//   writes exactly the bytes of the line-by-line conversion.
// The input is converted with DOS line ends as the interactive run does
// (shortened keywords ignored; naming them in the report must not change a
// byte), and with line-feed line ends and shortened keywords expanded, as the
// batch front end can.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/conversion_loop.h"
#include "convert/converter.h"
#include "convert/line_memo.h"
#include "convert/line_reader.h"
#include "convert/line_runs.h"
#include "convert/line_writer.h"
#include "rules/output_sink.h"
#include "statements/statement_table.h"

namespace prg2zarvo {
namespace {

[[noreturn]] void Fail(const char* what, std::size_t source_line) {
  std::fprintf(stderr, "convert_fuzzer: %s (source line %zu)\n", what, source_line);
  std::abort();
}

void Check(bool condition, const char* what, std::size_t source_line) {
  if (!condition) Fail(what, source_line);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Checks each source line's output lines against its report, then passes
// every line on to the writer. Lines are held until the report arrives,
// since only the report tells the indent.
class CheckingSink : public OutputSink {
 public:
  CheckingSink(OutputSink& next, std::string_view line_end) : next_(next), line_end_(line_end) {}

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    pending_.push_back({blank_count, std::string(text), origin});
    written_ += std::string(blank_count, ' ');
    written_ += text;
    written_ += line_end_;
    next_.WriteOutputLine(blank_count, text, origin);
  }

  void EndSourceLine(const SourceLineReport& report) override {
    ++source_lines_;
    const std::size_t n = source_lines_;
    Check(report.row != StatementRow::kNone, "report names no statement row", n);
    std::size_t output_statements = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const Pending& line = pending_[i];
      Check(line.blank_count == report.indent, "blank count differs from the indent", n);
      switch (line.origin.kind) {
        case LineKind::kWarning:
          Check(StartsWith(line.text, "*!!! "), "warning line without \"*!!! \"", n);
          break;
        case LineKind::kPlaceholder:
          Check(StartsWith(line.text, "* ") && EndsWith(line.text, " ???"),
                "placeholder not of the form \"* ... ???\"", n);
          break;
        case LineKind::kBlanked:
          Check(line.text.empty(), "blanked line with text", n);
          break;
        case LineKind::kStatement:
          break;
      }
      if (line.origin.producer == LineProducer::kPicture) {
        Check(i == 0, "PICTURE warning not the first line", n);
        Check(line.origin.kind == LineKind::kWarning, "PICTURE line not a warning", n);
        Check(line.origin.row == StatementRow::kNone, "PICTURE line with a statement row", n);
        Check(!line.origin.is_output_statement, "PICTURE line as output statement", n);
      } else {
        Check(line.origin.row == report.row, "line of another row than the report's", n);
      }
      if (line.origin.is_output_statement) {
        ++output_statements;
        Check(i + 1 == pending_.size(), "output statement not the last line", n);
        Check(line.text != kSuppressMarker, "suppress marker written", n);
      }
    }
    Check(output_statements == (report.suppressed ? 0u : 1u),
          "output statement count does not match suppression", n);
    pending_.clear();
    next_.EndSourceLine(report);
  }

  std::size_t source_lines() const { return source_lines_; }
  bool all_lines_reported() const { return pending_.empty(); }
  // Every line written, as blanks and text, each followed by the line end.
  const std::string& written() const { return written_; }

 private:
  struct Pending {
    std::size_t blank_count;
    std::string text;
    LineOrigin origin;
  };

  OutputSink& next_;
  const std::string_view line_end_;
  std::vector<Pending> pending_;
  std::size_t source_lines_ = 0;
  std::string written_;
};

// How the readers, writers and the loop are set up for one input. Taken from
// a hash of the input, so that every input meets other buffer boundaries and
// batch sizes.
struct Setup {
  std::size_t small_buffer;      // reader and writer buffer, 1 to 16 bytes
  std::size_t raw_chunk;         // bytes asked for at a time from ReadRaw, 1 to 8
  std::size_t lines_before_raw;  // lines read before the rest is taken raw
  int threads;                   // 2 to 4
  std::size_t sequential_bytes;  // 0 to 255
  std::size_t batch_bytes;       // 1 to 256
};

Setup SetupFor(const uint8_t* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
  Setup setup;
  setup.small_buffer = 1 + hash % 16;
  setup.raw_chunk = 1 + (hash >> 4) % 8;
  setup.lines_before_raw = (hash >> 8) % 8;
  setup.threads = 2 + static_cast<int>((hash >> 12) % 3);
  setup.sequential_bytes = (hash >> 16) % 256;
  setup.batch_bytes = 1 + (hash >> 24) % 256;
  return setup;
}

std::string_view Bytes(const uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> ReadLines(LineReader& reader) {
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    if (!reader.ReadLine(line)) Fail("reading from memory failed", lines.size() + 1);
    lines.push_back(line);
  }
  Check(!reader.error(), "reader error on a memory source", lines.size());
  return lines;
}

std::vector<std::string> ViewLines(LineReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (!reader.AtEnd()) {
    if (!reader.ReadLine(&line)) Fail("reading from memory failed", lines.size() + 1);
    lines.emplace_back(line);
  }
  Check(!reader.error(), "reader error on a memory source", lines.size());
  return lines;
}

void CheckLines(const std::vector<std::string>& lines, LineEnds line_ends) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    Check(line.find('\0') == std::string::npos, "line holds NUL", n + 1);
    Check(line.find('\x1a') == std::string::npos, "line holds the end-of-file mark", n + 1);
    if (line_ends == LineEnds::kLineFeed) {
      Check(line.find('\n') == std::string::npos, "line holds a line feed", n + 1);
    } else {
      // A carriage return stays in a line only right behind a line feed of it.
      for (std::size_t i = line.find('\r'); i != std::string::npos; i = line.find('\r', i + 1)) {
        Check(i > 0 && line[i - 1] == '\n', "carriage return not behind a line feed", n + 1);
      }
    }
  }
}

// Keeps what a sink is told, as text.
class TellingSink : public OutputSink {
 public:
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    told_ += "line " + std::to_string(blank_count) + " " + std::string(text) + " " +
             std::to_string(static_cast<int>(origin.row)) + " " +
             std::to_string(static_cast<int>(origin.kind)) + " " +
             std::to_string(static_cast<int>(origin.rule)) +
             (origin.is_output_statement ? " output\n" : " ahead\n");
  }
  void EndSourceLine(const SourceLineReport& report) override {
    told_ += "report " + std::to_string(report.indent) + " " +
             std::to_string(static_cast<int>(report.row)) + " " +
             std::to_string(static_cast<int>(report.read)) + " " +
             std::to_string(static_cast<int>(report.statement_rule)) + " " +
             std::to_string(report.picture_column) + " " + std::to_string(report.suppressed) +
             std::to_string(report.picture_unsplit) + " " +
             std::string(report.abbreviation_written) + " " +
             std::string(report.abbreviation_full) + " " +
             std::to_string(report.abbreviation_expanded) + "\n";
    if (report.keyword_prefix != nullptr) {
      told_ += "prefix " + std::string(report.keyword_prefix->word) + " " +
               std::string(report.keyword_prefix->key) + " " +
               std::string(report.keyword_prefix->result) + "\n";
    }
  }
  std::string Take() { return std::exchange(told_, {}); }

 private:
  std::string told_;
};

// Checks that a line of a run is one that the converter, whatever it does
// with shortened keywords, hands on as the run hands it on.
class UntouchedCheck {
 public:
  void Check(std::string_view line, std::string_view line_end, std::size_t n) {
    bytes_.assign(line).append(line_end);
    passed_.WritePassedLines({bytes_, 1, line_end, kPassThroughRow});
    const std::string expected = passed_.Take();
    for (std::size_t i = 0; i < 3; ++i) {
      converters_[i].ConvertLine(line);
      prg2zarvo::Check(converted_[i].Take() == expected,
                       "a line of a run is one the converter changes", n);
    }
  }

 private:
  std::string bytes_;
  TellingSink passed_;
  TellingSink converted_[3];
  Converter converters_[3] = {Converter(converted_[0], ConverterOptions{Abbreviations::kIgnore}),
                              Converter(converted_[1], ConverterOptions{Abbreviations::kReport}),
                              Converter(converted_[2], ConverterOptions{Abbreviations::kExpand})};
};

// Reads the lines in every way the reader offers and checks that all give
// the same lines; returns them.
std::vector<std::string> ReadAllWays(std::string_view input, LineEnds line_ends,
                                     const Setup& setup) {
  MemorySource small_source(input.data(), input.size());
  LineReader small(small_source, line_ends, setup.small_buffer);
  const std::vector<std::string> lines = ReadLines(small);
  CheckLines(lines, line_ends);

  MemorySource source(input.data(), input.size());
  LineReader viewing(source, line_ends);
  Check(ViewLines(viewing) == lines, "viewed lines differ from copied ones", 0);
  LineReader in_place(input, line_ends);
  Check(ViewLines(in_place) == lines, "lines read in place differ", 0);

  // Some lines, then the rest of the source raw, cut into lines again.
  MemorySource raw_source(input.data(), input.size());
  LineReader raw_reader(raw_source, line_ends, setup.small_buffer);
  std::vector<std::string> rest;
  std::size_t read = 0;
  std::string_view line;
  while (read < setup.lines_before_raw && !raw_reader.AtEnd()) {
    Check(raw_reader.ReadLine(&line), "reading from memory failed", read + 1);
    Check(read < lines.size() && line == lines[read], "lines ahead of the raw bytes differ",
          read + 1);
    ++read;
  }
  if (!raw_reader.AtEnd()) {
    std::string raw;
    char chunk[8];
    for (std::size_t n; (n = raw_reader.ReadRaw(chunk, setup.raw_chunk)) > 0;) raw.append(chunk, n);
    Check(!raw_reader.error(), "reader error on a memory source", read);
    LineReader raw_lines(raw, line_ends);
    rest = ViewLines(raw_lines);
  }
  Check(read + rest.size() == lines.size() &&
            std::equal(rest.begin(), rest.end(), lines.begin() + static_cast<long>(read)),
        "the raw bytes behind the lines read give other lines", read);

  // In runs of untouched lines and single lines, from a small buffer and
  // from the bytes in place.
  const std::string_view line_end = line_ends == LineEnds::kDos ? "\r\n" : "\n";
  MemorySource runs_source(input.data(), input.size());
  LineReader small_runs(runs_source, line_ends, setup.small_buffer);
  LineReader in_place_runs(input, line_ends);
  UntouchedCheck untouched;
  for (LineReader* reader : {&small_runs, &in_place_runs}) {
    LineRuns runs(*reader, line_end);
    LineRuns::Piece piece;
    std::size_t n = 0;
    while (runs.Next(&piece)) {
      if (piece.untouched == 0) {
        Check(n < lines.size() && piece.bytes == lines[n], "LineRuns cuts another line", n + 1);
        ++n;
        continue;
      }
      ForEachPassedLine({piece.bytes, piece.untouched, line_end, kPassThroughRow},
                        [&](std::string_view line) {
                          Check(n < lines.size() && line == lines[n],
                                "a run of LineRuns holds another line", n + 1);
                          untouched.Check(line, line_end, n + 1);
                          ++n;
                        });
    }
    Check(n == lines.size() && !reader->error(), "LineRuns cuts other lines", n);
  }
  return lines;
}

// Converts `lines` one by one as the line-by-line loop does.
std::string ConvertLines(const std::vector<std::string>& lines, std::string_view line_end,
                         ConverterOptions options, std::size_t buffer_size) {
  StringSink bytes;
  LineWriter writer(bytes, line_end, buffer_size);
  CheckingSink checker(writer, line_end);
  Converter converter(checker, options);
  for (const std::string& line : lines) {
    converter.ConvertLine(line);
    Check(checker.all_lines_reported(), "line written without a report", 0);
  }
  Check(checker.source_lines() == lines.size(), "not one report per source line", 0);
  Check(writer.Flush(), "writing to memory failed", 0);
  Check(bytes.bytes() == checker.written(),
        "written bytes are not the lines each ended by its line end", 0);
  return bytes.bytes();
}

std::string Describe(const TableState& state) {
  return state.procedure_statement + "|" + state.table_statement + "|" + state.table_keyword;
}

// Converts `lines`, each several times over, with `memo` and without one,
// and checks that every call on the sink and the carried texts agree line
// by line.
void CheckMemo(const std::vector<std::string>& lines, ConverterOptions options, LineMemo& memo) {
  TellingSink plain_told;
  TellingSink memo_told;
  Converter plain(plain_told, options);
  Converter remembering(memo_told, options);
  remembering.set_memo(&memo);
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
      plain.ConvertLine(lines[n]);
      remembering.ConvertLine(lines[n]);
      Check(memo_told.Take() == plain_told.Take(), "the memo makes other calls", n + 1);
      Check(Describe(remembering.state()) == Describe(plain.state()),
            "the memo leaves other carried texts", n + 1);
    }
  }
}

// Memos kept from input to input and from mode to mode, as a thread of
// the batch front end keeps its own: one as the loop makes them, and one so
// small that the lines of one input push each other out.
LineMemo& SharedMemo(bool small) {
  static LineMemo memo;
  static LineMemo small_memo({2, 1024, 4});
  return small ? small_memo : memo;
}

std::string RunLoop(std::string_view input, LineEnds line_ends, std::size_t reader_buffer,
                    const ConversionLoopOptions& options, std::size_t lines) {
  MemorySource source(input.data(), input.size());
  LineReader reader(source, line_ends, reader_buffer);
  StringSink bytes;
  const ConversionLoopOutcome outcome = RunConversionLoop(reader, bytes, options);
  Check(!outcome.read_error && !outcome.write_error, "the loop reports a failure", 0);
  Check(outcome.lines == static_cast<long>(lines), "the loop counted other lines", 0);
  return bytes.bytes();
}

// Converts with `options` and with `other_options` (which must give the same
// bytes, through a tiny writer buffer), and through the conversion loop with
// `options`, on one thread and on several.
void ConvertAndCheck(std::string_view input, LineEnds line_ends, ConverterOptions options,
                     ConverterOptions other_options, const Setup& setup) {
  const std::string_view line_end = line_ends == LineEnds::kDos ? "\r\n" : "\n";
  const std::vector<std::string> lines = ReadAllWays(input, line_ends, setup);

  const std::string bytes = ConvertLines(lines, line_end, options, LineWriter::kDefaultBufferSize);
  CheckMemo(lines, options, SharedMemo(false));
  CheckMemo(lines, other_options, SharedMemo(true));
  if (ConvertLines(lines, line_end, other_options, setup.small_buffer) != bytes) {
    Fail("output depends on the writer's buffer size or the options, or is not repeatable", 0);
  }

  ConversionLoopOptions loop;
  loop.line_end = line_end;
  loop.converter = options;
  if (RunLoop(input, line_ends, LineReader::kDefaultBufferSize, loop, lines.size()) != bytes) {
    Fail("the conversion loop writes other bytes than the line-by-line conversion", 0);
  }
  loop.threads = setup.threads;
  loop.sequential_bytes = setup.sequential_bytes;
  loop.batch_bytes = setup.batch_bytes;
  if (RunLoop(input, line_ends, setup.small_buffer, loop, lines.size()) != bytes) {
    Fail("the conversion loop on several threads writes other bytes", 0);
  }
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using prg2zarvo::Abbreviations;
  using prg2zarvo::ConverterOptions;
  using prg2zarvo::LineEnds;
  const prg2zarvo::Setup setup = prg2zarvo::SetupFor(data, size);
  const std::string_view input = prg2zarvo::Bytes(data, size);
  prg2zarvo::ConvertAndCheck(input, LineEnds::kDos, ConverterOptions{Abbreviations::kIgnore},
                             ConverterOptions{Abbreviations::kReport}, setup);
  prg2zarvo::ConvertAndCheck(input, LineEnds::kLineFeed, ConverterOptions{Abbreviations::kExpand},
                             ConverterOptions{Abbreviations::kExpand}, setup);
  return 0;
}
