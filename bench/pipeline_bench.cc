// Micro benchmarks of the per-line pipeline: lines per second for typical
// kinds of line through Converter::ConvertLine, into a sink that keeps
// nothing; and the whole path from bytes to bytes over generated text.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "convert/converter.h"
#include "convert/line_memo.h"
#include "convert/line_reader.h"
#include "convert/line_runs.h"
#include "convert/line_writer.h"
#include "convert_buffer.h"
#include "prg_gen.h"
#include "rules/output_sink.h"

namespace {

class NullSink : public prg2zarvo::OutputSink {
 public:
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const prg2zarvo::LineOrigin& /*origin*/) override {
    benchmark::DoNotOptimize(blank_count);
    benchmark::DoNotOptimize(text.data());
  }
};

struct LineKind {
  const char* name;
  std::vector<std::string_view> lines;
};

// A few variants per kind, so that one lucky branch pattern does not decide.
const LineKind kKinds[] = {
    {"assignment",
     {"   nTotal = nTotal + nPrice * nQty", "  cName = TRIM(name) + \", \" + city",
      "      x = SUBSTR(cLine, 1, 12)"}},
    {"comment",
     {"* \xC9\xCD\xCD\xCD customer maintenance \xCD\xCD\xCD\xBB", "   * skip the deleted records",
      "NOTE F\x81r alle Kunden"}},
    {"trailing_comment", {"   SKIP   && next customer", "   nrec = RECNO()  && remember it"}},
    {"do_while_eof",
     {"   DO WHILE .NOT. EOF()", "do while !eof() .and. custno = mcustno", "      ENDDO"}},
    {"if_lastkey", {"   IF LASTKEY() = 27", "      k = LastKey()", "   ENDIF"}},
    {"say_string", {"   @ 5,10 SAY \"Customer name:\"", "@ 1,0 SAY \"\xC9\xCD\xCD\xCD\xCD\xBB\""}},
    {"say_picture",
     {"   @ 5,10 SAY name PICTURE \"@!\"", "   @ 6,10 SAY total PICTURE \"9,999.99\"",
      "   @ 7,10 SAY mdate PICTURE \"99/99/99\""}},
    {"get_picture",
     {"   @ 8,10 GET amount PICTURE \"999.99\" VALID amount > 0", "   @ 9,10 GET ok PICTURE \"L\"",
      "   @ 9,30 GET cCode picture \"!!!!!!\""}},
    {"set_color", {"SET COLOR TO W/B,N/W", "   SET COLOR TO GR+/B", "set color to cColour"}},
    {"calls",
     {"   ? REPLICATE('-', 40) + SPACE(2)", "x = IIF(a > b, a, b)",
      "   cLine = STUFF(cLine, 2, 1, 'a')"}},
    {"tables", {"USE customer INDEX custname ALIAS cu", "   SELECT 2", "   SELECT cu", "USE"}},
    {"procedures", {"SET PROCEDURE TO procs", "CLOSE PROCEDURE"}},
    {"keywords",
     {"   CASE mchoice = 1", "   SKIP", "   REPLACE name WITH mname", "   READ", "   RETURN",
      "   APPEND BLANK"}},
    {"empty", {"", "      "}},
};

void BM_Line(benchmark::State& state, const LineKind* kind) {
  NullSink sink;
  prg2zarvo::Converter converter(sink);
  const std::size_t count = kind->lines.size();
  std::size_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    converter.ConvertLine(kind->lines[i]);
    bytes += kind->lines[i].size();
    if (++i == count) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

using prg2zarvo::bench::Profile;

// The benchmarks over generated text take the profile as their first
// argument: 0 text like real programs, 1 the text crowded with keys.
Profile ProfileOf(const benchmark::State& state) {
  return state.range(0) == 0 ? Profile::kRealLike : Profile::kAdversarial;
}

// Generated lines of ordinary text, cut once, converted one after another.
void BM_GeneratedLines(benchmark::State& state) {
  const std::string text = prg2zarvo::bench::OrdinaryText(1, 4u << 20, ProfileOf(state));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.emplace_back(text.data() + start, end - start);
    start = end + 2;
  }
  NullSink sink;
  prg2zarvo::Converter converter(sink);
  std::size_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    converter.ConvertLine(lines[i]);
    bytes += lines[i].size() + 2;
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_GeneratedLines)->Arg(0)->Arg(1);

// The lines of `text` that the loop hands to the converter one by one
// (those LineRuns does not pass on untouched).
std::vector<std::string_view> LinesToConvert(std::string_view text) {
  std::vector<std::string_view> lines;
  prg2zarvo::LineReader reader(text, prg2zarvo::LineEnds::kDos);
  prg2zarvo::LineRuns runs(reader, "\r\n");
  prg2zarvo::LineRuns::Piece piece;
  while (runs.Next(&piece)) {
    if (piece.untouched == 0) lines.push_back(piece.bytes);
  }
  return lines;
}

// The lines of 16 MB of generated text that the loop hands to the
// converter one by one (those LineRuns does not pass on untouched),
// converted one after another without (second argument 0) and with a memo
// of lines (1), as each conversion thread keeps one: their ratio is what the
// memo gains on the lines it sees.
void BM_ConvertedLines(benchmark::State& state) {
  const std::string text = prg2zarvo::bench::OrdinaryText(2, 16u << 20, ProfileOf(state));
  const std::vector<std::string_view> lines = LinesToConvert(text);
  NullSink sink;
  prg2zarvo::Converter converter(sink);
  prg2zarvo::LineMemo memo;
  if (state.range(1) != 0) converter.set_memo(&memo);
  std::size_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    converter.ConvertLine(lines[i]);
    bytes += lines[i].size() + 2;
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ConvertedLines)->ArgsProduct({{0, 1}, {0, 1}});

// The same converted lines, met before, replayed from a memo of the size the
// loop takes (the share of lines replayed is counted), into a LineWriter:
// through the sink's calls (second argument 0), as any sink takes them, or
// put straight in the writer (1), as the interactive run does; and converted
// afresh without a memo, put straight in the writer (2), as the interactive
// run does, or through the sink's calls (3), the yardsticks. Run side by
// side, their ratios are what a replay costs and what putting a line
// converted afresh straight in the writer spares.
void BM_ReplayedLines(benchmark::State& state) {
  const std::string text = prg2zarvo::bench::OrdinaryText(2, 1u << 20, ProfileOf(state));
  const std::vector<std::string_view> lines = LinesToConvert(text);
  prg2zarvo::bench::CountingByteSink bytes;
  prg2zarvo::LineWriter writer(bytes, "\r\n");
  prg2zarvo::Converter converter(writer);
  prg2zarvo::LineMemo memo;
  const long way = state.range(1);
  if (way == 1 || way == 2) converter.set_writer(&writer);
  if (way < 2) {
    converter.set_memo(&memo);
    // Met twice, kept: every later meeting is a replay.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::string_view line : lines) converter.ConvertLine(line);
    }
  }
  const long replayed = memo.replayed();
  std::size_t i = 0;
  for (auto _ : state) {
    converter.ConvertLine(lines[i]);
    if (++i == lines.size()) i = 0;
  }
  writer.Flush();
  state.SetItemsProcessed(state.iterations());
  state.counters["replayed"] = benchmark::Counter(static_cast<double>(memo.replayed() - replayed) /
                                                  static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReplayedLines)->ArgsProduct({{0, 1}, {0, 1, 2, 3}});

// Bytes to bytes: reader, converter and writer over 16 MB of generated text,
// on 1, 2, 4 and 8 threads and with the threads the interactive run takes
// (second argument 0), remembering lines (third argument 1) or not (0).
void BM_WholeBuffer(benchmark::State& state) {
  const std::string text = prg2zarvo::bench::OrdinaryText(2, 16u << 20, ProfileOf(state));
  const int threads = static_cast<int>(state.range(1));
  const bool remember_lines = state.range(2) != 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prg2zarvo::bench::ConvertBuffer(text, threads, remember_lines));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WholeBuffer)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The line reader cutting 16 MB of generated text into the pieces the loop
// converts: runs of untouched lines and single lines, nothing converted.
void BM_LineRuns(benchmark::State& state) {
  const std::string text = prg2zarvo::bench::OrdinaryText(2, 16u << 20, ProfileOf(state));
  for (auto _ : state) {
    prg2zarvo::LineReader reader(text, prg2zarvo::LineEnds::kDos);
    prg2zarvo::LineRuns runs(reader, "\r\n");
    prg2zarvo::LineRuns::Piece piece;
    long lines = 0;
    while (runs.Next(&piece)) lines += piece.untouched > 0 ? piece.untouched : 1;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LineRuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The line reader alone, one line at a time, for comparison.
void BM_ReadLines(benchmark::State& state) {
  const std::string text = prg2zarvo::bench::OrdinaryText(2, 16u << 20, ProfileOf(state));
  for (auto _ : state) {
    prg2zarvo::LineReader reader(text, prg2zarvo::LineEnds::kDos);
    std::string_view line;
    long lines = 0;
    while (!reader.AtEnd() && reader.ReadLine(&line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const int kRegistered = [] {
  for (const LineKind& kind : kKinds) {
    benchmark::RegisterBenchmark((std::string("BM_Line/") + kind.name).c_str(), BM_Line, &kind);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
