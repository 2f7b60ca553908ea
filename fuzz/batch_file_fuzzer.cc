// One file through the batch front end's pipeline, in memory: the line ends
// chosen as the batch chooses them, shortened keywords reported or expanded,
// fingerprints computed or not, the diagnostic collector with the diff
// builder between the converter and the writer, then the JSON and SARIF
// reports and the summary; and the same file through the conversion loop on
// several threads with the batch front end's ordered diagnostics. Besides
// crashes and sanitizer reports it checks:
// - the collector hands every line on unchanged: the bytes equal those of the
//   converter writing straight to a writer;
// - the conversion on several threads, with small batches, gives the same
//   bytes, line counts and diagnostics, in the same order;
// - the diagnostic log gives back the diagnostics the observers were shown,
//   also when it spills to a temporary file;
// - every diagnostic lies on a line that was read, at a column from 1, and
//   formats as one line;
// - the diff, applied to the file, gives the output byte for byte;
// - both reports are well-formed JSON in valid UTF-8.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "batch/collect/diff.h"
#include "batch/collect/ordered_diagnostics.h"
#include "batch/core/diagnostic.h"
#include "batch/core/diagnostic_log.h"
#include "batch/core/spill.h"
#include "batch/core/summary.h"
#include "batch/job/job.h"
#include "batch/report/report.h"
#include "convert/conversion_loop.h"
#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"
#include "support/apply_diff.h"
#include "support/whole_report.h"

namespace prg2zarvo {
namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "batch_file_fuzzer: %s\n", what);
  std::abort();
}

// A strict reader of JSON text that only says whether the text is one JSON
// value with nothing but whitespace around it.
class JsonChecker {
 public:
  explicit JsonChecker(std::string_view text) : text_(text) {}

  bool Valid() {
    SkipWhitespace();
    if (!Value(0)) return false;
    SkipWhitespace();
    return pos_ == text_.size();
  }

 private:
  static constexpr int kMaxDepth = 64;

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void SkipWhitespace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\n' || Peek() == '\r' || Peek() == '\t')) {
      ++pos_;
    }
  }

  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool String() {
    if (Peek() != '"') return false;
    ++pos_;
    while (!AtEnd()) {
      const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (AtEnd()) return false;
      const char escape = text_[pos_++];
      if (escape == 'u') {
        for (int i = 0; i < 4; ++i) {
          if (AtEnd() || !std::isxdigit(static_cast<unsigned char>(text_[pos_++]))) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  bool Digits() {
    const std::size_t start = pos_;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++pos_;
    return pos_ > start;
  }

  bool Number() {
    if (Peek() == '-') ++pos_;
    if (Peek() == '0') {
      ++pos_;
    } else if (!Digits()) {
      return false;
    }
    if (Peek() == '.') {
      ++pos_;
      if (!Digits()) return false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!Digits()) return false;
    }
    return true;
  }

  bool Members(int depth, char close, bool object) {
    ++pos_;
    SkipWhitespace();
    if (Peek() == close) {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipWhitespace();
      if (object) {
        if (!String()) return false;
        SkipWhitespace();
        if (Peek() != ':') return false;
        ++pos_;
        SkipWhitespace();
      }
      if (!Value(depth + 1)) return false;
      SkipWhitespace();
      if (Peek() == close) {
        ++pos_;
        return true;
      }
      if (Peek() != ',') return false;
      ++pos_;
    }
  }

  bool Value(int depth) {
    if (depth > kMaxDepth) return false;
    switch (Peek()) {
      case '{':
        return Members(depth, '}', true);
      case '[':
        return Members(depth, ']', false);
      case '"':
        return String();
      case 't':
        return Literal("true");
      case 'f':
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return Number();
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    unsigned value = c;
    if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      value = c & 0x07;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      value = c & 0x0F;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      value = c & 0x1F;
    } else if (c >= 0x80) {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (length == 4 && (value < 0x10000 || value > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

bool SameDiagnostics(const std::vector<Diagnostic>& a, const std::vector<Diagnostic>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].line != b[i].line || a[i].column != b[i].column || a[i].severity != b[i].severity ||
        a[i].rule != b[i].rule || a[i].message != b[i].message ||
        a[i].fingerprint != b[i].fingerprint) {
      return false;
    }
  }
  return true;
}

// Keeps the diagnostics the collector shows with each line.
class WatchingObserver : public LineObserver {
 public:
  void SourceLine(std::string_view /*text*/) override {}
  void OutputLine(std::size_t /*blank_count*/, std::string_view /*text*/,
                  const LineOrigin& /*origin*/) override {}
  void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) override {
    shown_.insert(shown_.end(), diagnostics, diagnostics + count);
  }

  const std::vector<Diagnostic>& shown() const { return shown_; }

 private:
  std::vector<Diagnostic> shown_;
};

struct Setup {
  Abbreviations abbreviations;
  Fingerprints fingerprints;
  std::size_t spill_memory;  // small now and then, so that the log spills
  int threads;
  std::size_t sequential_bytes;
  std::size_t batch_bytes;
};

Setup SetupFor(const uint8_t* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
  Setup setup;
  setup.abbreviations = hash & 1 ? Abbreviations::kExpand : Abbreviations::kReport;
  setup.fingerprints = hash & 2 ? Fingerprints::kFull : Fingerprints::kNone;
  setup.spill_memory = (hash >> 2) % 8 == 0 ? 1 + (hash >> 5) % 64 : kDefaultSpillMemory;
  setup.threads = 2 + static_cast<int>((hash >> 12) % 3);
  setup.batch_bytes = 1 + (hash >> 16) % 256;
  setup.sequential_bytes = (hash >> 24) % 128;
  return setup;
}

void ConvertFileInMemory(const uint8_t* data, std::size_t size) {
  const Setup setup = SetupFor(data, size);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The batch front end reads a file that holds line feeds and no carriage
  // return ahead of an end-of-file mark with line-feed line ends.
  const std::string_view ahead = input.substr(0, input.find('\x1A'));
  const bool lf_line_ends =
      ahead.find('\r') == std::string_view::npos && ahead.find('\n') != std::string_view::npos;
  const LineEnds line_ends = lf_line_ends ? LineEnds::kLineFeed : LineEnds::kDos;
  const std::string_view line_end = lf_line_ends ? "\n" : "\r\n";
  ConverterOptions options;
  options.abbreviations = setup.abbreviations;

  FileResult result(setup.spill_memory);
  result.path = "app/MAIN.prg";
  result.output_path = "app/MAIN.pgm";
  result.status = FileStatus::kConverted;
  result.lf_line_ends = lf_line_ends;

  MemorySource source(input.data(), input.size());
  SourceTap tap(source, line_ends);
  LineReader reader(tap, line_ends);
  StringSink output;
  LineWriter writer(output, line_end);
  WatchingObserver watcher;
  DiffBuilder diff(result.path, result.output_path, tap, line_end, result.diff, setup.spill_memory);
  DiagnosticCollector collector(writer, result.diagnostics, &watcher);
  collector.AddObserver(&diff);
  collector.set_line_keys(setup.fingerprints == Fingerprints::kFull);
  Converter converter(collector, options);
  const bool file_note = lf_line_ends && !reader.AtEnd();
  if (file_note) {
    result.diagnostics.Append(FileNote(Rule::kLfLineEnds));
    collector.ShowFileNote(Rule::kLfLineEnds);
  }
  std::string_view line;
  while (!reader.AtEnd()) {
    Check(reader.ReadLine(&line), "reading from memory failed");
    collector.BeginSourceLine(line);
    if (reader.dropped_nul_column() != 0) collector.DroppedNul(reader.dropped_nul_column());
    converter.ConvertLine(line);
  }
  Check(writer.Flush(), "writing to memory failed");
  Check(!diff.Finish() && !result.diff.error() && !result.diagnostics.error(),
        "keeping the diff or the diagnostics failed");
  result.lines_read = collector.lines_read();
  result.lines_written = collector.lines_written();
  const std::vector<Diagnostic> diagnostics = result.diagnostics.ReadAll();
  Check(SameDiagnostics(diagnostics, watcher.shown()),
        "the log gives back other diagnostics than the observers were shown");
  // The fingerprints, made from the line keys by counting the occurrences of
  // each key in the order of the file (the file note has its own).
  std::vector<Diagnostic> fingerprinted = diagnostics;
  if (setup.fingerprints == Fingerprints::kFull) {
    std::unordered_map<std::uint64_t, int> occurrences;
    for (std::size_t i = file_note ? 1 : 0; i < fingerprinted.size(); ++i) {
      std::uint64_t& fingerprint = fingerprinted[i].fingerprint;
      fingerprint = FingerprintOf(fingerprint, occurrences[fingerprint]++);
    }
  }

  // The same conversion without the collector.
  {
    MemorySource again_source(input.data(), input.size());
    LineReader again_reader(again_source, line_ends);
    StringSink again_output;
    LineWriter again_writer(again_output, line_end);
    Converter again(again_writer, options);
    long lines = 0;
    while (!again_reader.AtEnd() && again_reader.ReadLine(&line)) {
      again.ConvertLine(line);
      ++lines;
    }
    Check(again_writer.Flush(), "writing to memory failed");
    Check(again_output.bytes() == output.bytes(), "the collector changed the output");
    Check(lines == result.lines_read, "the collector counted other source lines");
    Check(static_cast<std::size_t>(result.lines_written) == again_writer.lines_written(),
          "the collector counted other output lines");
  }

  // The same file through the conversion loop on several threads, as the
  // batch front end converts a large one.
  {
    MemorySource parallel_source(input.data(), input.size());
    LineReader parallel_reader(parallel_source, line_ends);
    StringSink parallel_output;
    DiagnosticLog log(setup.spill_memory);
    OrderedDiagnostics ordered(log, setup.fingerprints);
    if (lf_line_ends && !parallel_reader.AtEnd()) ordered.AddFileNote(Rule::kLfLineEnds);
    ConversionLoopOptions loop;
    loop.threads = setup.threads;
    loop.sequential_bytes = setup.sequential_bytes;
    loop.batch_bytes = setup.batch_bytes;
    loop.line_end = line_end;
    loop.converter = options;
    const ConversionLoopOutcome outcome =
        RunConversionLoop(parallel_reader, parallel_output, loop,
                          [&ordered](OutputSink& lines) { return ordered.MakeSink(lines); });
    Check(!outcome.read_error && !outcome.write_error,
          "the conversion on several threads reports a failure");
    Check(parallel_output.bytes() == output.bytes(),
          "the conversion on several threads writes other bytes");
    Check(outcome.lines == result.lines_read && outcome.lines_written == result.lines_written,
          "the conversion on several threads counts other lines");
    Check(!log.error(), "keeping the diagnostics failed");
    Check(SameDiagnostics(log.ReadAll(), fingerprinted),
          "the conversion on several threads gives other diagnostics");
  }

  for (const Diagnostic& diagnostic : diagnostics) {
    Check(diagnostic.line >= 1 && diagnostic.line <= std::max(result.lines_read, 1L),
          "diagnostic on a line that was not read");
    Check(diagnostic.column >= 1, "diagnostic at column 0");
    const std::string text = FormatDiagnostic(result.path, diagnostic);
    Check(text.find_first_of("\r\n") == std::string::npos, "diagnostic of more than one line");
  }
  {
    StringSink diff_text;
    Check(!result.diff.CopyTo(diff_text), "reading the diff back failed");
    std::string applied;
    std::string error;
    Check(test_support::ApplyDiff(diff_text.bytes(), input, &applied, &error),
          "the diff does not apply to the file");
    Check(applied == output.bytes(), "the diff applied to the file does not give the output");
  }

  std::vector<FileResult> results;
  results.push_back(std::move(result));
  for (const std::string& report :
       {test_support::JsonReport(results, false), test_support::SarifReport(results)}) {
    Check(ValidUtf8(report), "report not valid UTF-8");
    Check(JsonChecker(report).Valid(), "report not well-formed JSON");
  }
  FormatSummary(Summarize({RecordOf(results[0])}), false);
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prg2zarvo::ConvertFileInMemory(data, size);
  return 0;
}
