// The linear-cost check: the per-byte cost of each line made to be slow,
// against ordinary program text of the same size, at two sizes. A cost that
// is linear in the length of the line keeps the ratio flat as the size grows.
//
//   linear_cost [--sizes 1M,8M] [--repeat N] [--limit RATIO] [--threads N]
//
// Converts on one thread by default: ordinary text of several megabytes
// would otherwise be converted by several threads and a single long line by
// one, and the ratio would show the threads rather than the cost of the
// line. Prints one row per kind and size; exits 1 when a ratio exceeds the
// limit (10 by default).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert_buffer.h"
#include "prg_gen.h"

namespace {

using prg2zarvo::bench::ConvertBuffer;
using Clock = std::chrono::steady_clock;

// Best of `repeat` runs, in nanoseconds per input byte. The best run is the
// one least disturbed by other work on the machine.
double NanosecondsPerByte(const std::string& text, int repeat, int threads) {
  double best = 0;
  for (int r = 0; r < repeat; ++r) {
    const auto start = Clock::now();
    const std::size_t written = ConvertBuffer(text, threads);
    const auto stop = Clock::now();
    if (written == 0) std::fputs("linear_cost: nothing written\n", stderr);
    const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
    if (r == 0 || ns < best) best = ns;
    // A run of seconds on a few megabytes is far off already; repeating it
    // adds nothing but waiting.
    if (ns > 2e9) break;
  }
  return best / static_cast<double>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes = {1u << 20, 8u << 20};
  int repeat = 5;
  double limit = 10.0;
  int threads = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    if (arg == "--sizes") {
      sizes.clear();
      std::string list = argv[i + 1];
      std::size_t start = 0;
      while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::size_t size = 0;
        if (!prg2zarvo::bench::ParseSize(list.substr(start, comma - start), &size)) {
          std::fputs("linear_cost: bad --sizes\n", stderr);
          return 2;
        }
        sizes.push_back(size);
        start = comma + 1;
      }
    } else if (arg == "--repeat") {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else if (arg == "--limit") {
      limit = std::atof(argv[i + 1]);
    } else if (arg == "--threads") {
      threads = std::max(0, std::atoi(argv[i + 1]));
    } else {
      std::fputs("usage: linear_cost [--sizes 1M,8M] [--repeat N] [--limit RATIO] [--threads N]\n",
                 stderr);
      return 2;
    }
  }

  bool within = true;
  std::printf("%-12s %8s %12s %12s %8s\n", "line", "size", "ns/byte", "ordinary", "ratio");
  std::vector<bool> quadratic(std::size(prg2zarvo::bench::kSlowLines), false);
  for (std::size_t size : sizes) {
    // The yardstick stays the text crowded with keys, which costs the most a
    // byte of the ordinary texts.
    const std::string ordinary =
        prg2zarvo::bench::OrdinaryText(1, size, prg2zarvo::bench::Profile::kAdversarial);
    const double base = NanosecondsPerByte(ordinary, repeat, threads);
    std::size_t k = 0;
    for (prg2zarvo::bench::SlowLine kind : prg2zarvo::bench::kSlowLines) {
      const std::string_view name = prg2zarvo::bench::SlowLineName(kind);
      if (quadratic[k]) {
        // A line that was far off at a smaller size would take hours here.
        std::printf("%-12.*s %7zuM %12s %12.3f %8s\n", static_cast<int>(name.size()), name.data(),
                    size >> 20, "skipped", base, "-");
        within = false;
        ++k;
        continue;
      }
      const std::string line = prg2zarvo::bench::MakeSlowLine(kind, size, 7) + "\r\n";
      const double cost = NanosecondsPerByte(line, repeat, threads);
      const double ratio = cost / base;
      if (ratio > limit) within = false;
      if (ratio > 100 * limit) quadratic[k] = true;
      std::printf("%-12.*s %7zuM %12.3f %12.3f %8.2f%s\n", static_cast<int>(name.size()),
                  name.data(), size >> 20, cost, base, ratio, ratio > limit ? "  OVER" : "");
      std::fflush(stdout);
      ++k;
    }
  }
  std::printf("%s: every ratio %s %.0f\n", within ? "ok" : "FAILED",
              within ? "within" : "not within", limit);
  return within ? 0 : 1;
}
