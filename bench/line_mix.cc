// Tells what kinds of line a program text holds, as the converter meets
// them: the figures a generated profile is calibrated to.
//
//   line_mix FILE...
//
// For each file (and all of them together): its lines and their mean
// length with the line end; the share the line scan hands to the
// converter one by one (the others it copies untouched); the share that
// comes out changed; the share that holds a real statement (a row other
// than the pass-through row) or a key an in-line rewrite or the PICTURE
// stage acts on; the share of those handed to the converter that come out
// unchanged; and the shares of empty lines, comment lines and lines
// indented with blanks and with tabs. DOS line ends.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "convert/converter.h"
#include "convert/line_reader.h"
#include "convert/line_runs.h"
#include "rewrite/inline_rewrites.h"
#include "rewrite/picture.h"
#include "statements/statement_table.h"

namespace {

using prg2zarvo::LineOrigin;
using prg2zarvo::SourceLineReport;

// Gathers one source line's output lines and its report.
class LineSink : public prg2zarvo::OutputSink {
 public:
  void Begin() {
    output_.clear();
    lines_ = 0;
  }
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& /*origin*/) override {
    output_.append(blank_count, ' ');
    output_.append(text);
    ++lines_;
  }
  void EndSourceLine(const SourceLineReport& report) override { row = report.row; }

  bool Unchanged(std::string_view line) const { return lines_ == 1 && output_ == line; }
  prg2zarvo::StatementRow row = prg2zarvo::StatementRow::kNone;

 private:
  std::string output_;
  long lines_ = 0;
};

struct Mix {
  long lines = 0;
  long bytes = 0;
  long sent = 0;
  long sent_unchanged = 0;
  long changed = 0;
  long real = 0;
  long empty = 0;
  long comments = 0;
  long blank_indented = 0;
  long tab_indented = 0;

  void Add(const Mix& m) {
    lines += m.lines;
    bytes += m.bytes;
    sent += m.sent;
    sent_unchanged += m.sent_unchanged;
    changed += m.changed;
    real += m.real;
    empty += m.empty;
    comments += m.comments;
    blank_indented += m.blank_indented;
    tab_indented += m.tab_indented;
  }
};

bool IsComment(std::string_view line) {
  const std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return false;
  line.remove_prefix(at);
  return line[0] == '*' || line.substr(0, 2) == "&&" || line.substr(0, 5) == "NOTE " ||
         line.substr(0, 5) == "note ";
}

void Count(std::string_view line, Mix& mix) {
  ++mix.lines;
  if (line.empty()) ++mix.empty;
  if (IsComment(line)) ++mix.comments;
  if (!line.empty() && line[0] == ' ') ++mix.blank_indented;
  if (!line.empty() && line[0] == '\t') ++mix.tab_indented;
}

Mix Measure(const std::string& text) {
  Mix mix;
  mix.bytes = static_cast<long>(text.size());
  LineSink sink;
  prg2zarvo::Converter converter(sink);
  prg2zarvo::LineReader reader(text, prg2zarvo::LineEnds::kDos);
  prg2zarvo::LineRuns runs(reader, "\r\n");
  prg2zarvo::LineRuns::Piece piece;
  while (runs.Next(&piece)) {
    if (piece.untouched > 0) {
      prg2zarvo::ForEachPassedLine(
          {piece.bytes, piece.untouched, "\r\n", prg2zarvo::kPassThroughRow},
          [&](std::string_view line) { Count(line, mix); });
      continue;
    }
    const std::string_view line = piece.bytes;
    Count(line, mix);
    ++mix.sent;
    sink.Begin();
    converter.ConvertLine(line);
    const bool unchanged = sink.Unchanged(line);
    if (unchanged) {
      ++mix.sent_unchanged;
    } else {
      ++mix.changed;
    }
    std::string rewritten(line);
    prg2zarvo::ApplyInlineRewrites(rewritten);
    if (!prg2zarvo::IsPassThrough(sink.row) || rewritten != line ||
        prg2zarvo::HoldsPictureKeyword(rewritten)) {
      ++mix.real;
    }
  }
  return mix;
}

void Print(const char* name, const Mix& m) {
  const auto share = [&](long n) { return m.lines > 0 ? 100.0 * n / m.lines : 0.0; };
  std::printf(
      "%s: %ld lines, mean %.1f bytes; sent to the converter %.1f%%, changed %.1f%%, "
      "statement or key %.1f%%, sent and unchanged %.1f%% of those sent; empty %.1f%%, "
      "comments %.1f%%, indented with blanks %.1f%%, with tabs %.1f%%\n",
      name, m.lines, m.lines > 0 ? static_cast<double>(m.bytes) / m.lines : 0.0, share(m.sent),
      share(m.changed), share(m.real), m.sent > 0 ? 100.0 * m.sent_unchanged / m.sent : 0.0,
      share(m.empty), share(m.comments), share(m.blank_indented), share(m.tab_indented));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: line_mix FILE...\n", stderr);
    return 2;
  }
  Mix all;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "line_mix: cannot read %s\n", argv[i]);
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Mix mix = Measure(text);
    if (argc > 2) Print(argv[i], mix);
    all.Add(mix);
  }
  Print(argc > 2 ? "all" : argv[1], all);
  return 0;
}
