// Whole-file conversion: bytes in, output bytes out, through the line reader,
// the converter and the line writer the program uses. Besides crashes and
// sanitizer reports it checks what every conversion must give:
// - the reader cuts the same lines whatever its buffer size, and no line
//   holds NUL, character 26 or (with line-feed line ends) a line feed;
// - the writer's bytes are the lines handed to it, each followed by its line
//   end, whatever its buffer size;
// - every line written for a source line carries that line's indent as its
//   blank count, the PICTURE warning first and the output statement last,
//   and each line's origin agrees with its text.
// The input is converted with DOS line ends as the interactive run does
// (shortened keywords ignored; naming them in the report must not change a
// byte), and with line-feed line ends and shortened keywords expanded, as the
// batch front end can.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "run/converter.h"
#include "run/line_reader.h"
#include "run/line_writer.h"
#include "run/output_sink.h"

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
    Check(report.row >= 1 && report.row <= 35, "report row out of range", n);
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
      if (line.origin.stage == Stage::kPicture) {
        Check(i == 0, "PICTURE warning not the first line", n);
        Check(line.origin.kind == LineKind::kWarning, "PICTURE line not a warning", n);
        Check(line.origin.row == 0, "PICTURE line with a statement row", n);
        Check(!line.origin.is_output_statement, "PICTURE line as output statement", n);
      } else {
        Check(line.origin.row >= 1 && line.origin.row <= 35, "line row out of range", n);
      }
      if (line.origin.is_output_statement) {
        ++output_statements;
        Check(i + 1 == pending_.size(), "output statement not the last line", n);
        Check(line.origin.row == report.row, "output statement row differs from report", n);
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

std::vector<std::string> ReadLines(const uint8_t* data, std::size_t size, LineEnds line_ends,
                                   std::size_t buffer_size) {
  MemorySource source(reinterpret_cast<const char*>(data), size);
  LineReader reader(source, line_ends, buffer_size);
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    if (!reader.ReadLine(line)) Fail("reading from memory failed", lines.size() + 1);
    lines.push_back(line);
  }
  Check(reader.error() == 0, "reader error on a memory source", lines.size());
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

// Converts twice: with `options` as the program runs, and with
// `other_options` (which must give the same bytes) through a tiny writer buffer.
void ConvertAndCheck(const uint8_t* data, std::size_t size, LineEnds line_ends,
                     ConverterOptions options, ConverterOptions other_options,
                     std::size_t small_buffer) {
  const std::string_view line_end = line_ends == LineEnds::kDos ? "\r\n" : "\n";
  // Read first through a tiny buffer; the program's reader below must give
  // the same lines.
  const std::vector<std::string> lines = ReadLines(data, size, line_ends, small_buffer);
  CheckLines(lines, line_ends);

  // The conversion exactly as the program runs it: reader, converter and
  // writer in one pass.
  MemorySource source(reinterpret_cast<const char*>(data), size);
  LineReader reader(source, line_ends);
  StringSink bytes;
  LineWriter writer(bytes, line_end);
  CheckingSink checker(writer, line_end);
  Converter converter(checker, options);
  std::string line;
  std::size_t read = 0;
  while (!reader.AtEnd()) {
    if (!reader.ReadLine(line)) Fail("reading from memory failed", read + 1);
    Check(read < lines.size() && line == lines[read], "lines depend on the reader's buffer size",
          read + 1);
    ++read;
    converter.ConvertLine(line);
    Check(checker.all_lines_reported(), "line written without a report", read);
  }
  Check(read == lines.size(), "lines depend on the reader's buffer size", read);
  Check(checker.source_lines() == lines.size(), "not one report per source line", read);
  Check(writer.Flush(), "writing to memory failed", read);

  if (bytes.bytes() != checker.written()) {
    Fail("written bytes are not the lines each ended by its line end", 0);
  }

  // The same lines through a writer with a tiny buffer give the same bytes.
  StringSink small_bytes;
  {
    LineWriter small_writer(small_bytes, line_end, small_buffer);
    CheckingSink small_checker(small_writer, line_end);
    Converter again(small_checker, other_options);
    for (const std::string& source_line : lines) again.ConvertLine(source_line);
    Check(small_writer.Flush(), "writing to memory failed", 0);
  }
  if (small_bytes.bytes() != bytes.bytes()) {
    Fail("output depends on the writer's buffer size or the options, or is not repeatable", 0);
  }
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The buffer size of the second reader and writer comes from the input, so
  // that lines and line ends fall across buffer boundaries in every way.
  const std::size_t small_buffer = size > 0 ? 1 + data[size - 1] % 16 : 1;
  using prg2zarvo::Abbreviations;
  const prg2zarvo::ConverterOptions ignore{Abbreviations::kIgnore};
  const prg2zarvo::ConverterOptions report{Abbreviations::kReport};
  const prg2zarvo::ConverterOptions expand{Abbreviations::kExpand};
  prg2zarvo::ConvertAndCheck(data, size, prg2zarvo::LineEnds::kDos, ignore, report, small_buffer);
  prg2zarvo::ConvertAndCheck(data, size, prg2zarvo::LineEnds::kLineFeed, expand, expand,
                             small_buffer);
  return 0;
}
