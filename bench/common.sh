# Shared by the benchmark scripts: the Release build, timing, medians.
# Sourced, not run. Sets ROOT, BUILD_DIR, BIN, GEN.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${PRG2ZARVO_BENCH_BUILD_DIR:-$ROOT/build-bench}

# Configures (once) and builds the Release binaries the benchmarks need.
build_release() {
  if [[ ! -f $BUILD_DIR/CMakeCache.txt ]]; then
    local generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$ROOT" -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DPRG2ZARVO_BENCHMARKS=ON -DPRG2ZARVO_TESTS=OFF >/dev/null
  fi
  cmake --build "$BUILD_DIR" -j "${PRG2ZARVO_BENCH_JOBS:-6}" --target prg2zarvo gen_prg "$@" >/dev/null
  BIN=$BUILD_DIR/prg2zarvo
  GEN=$BUILD_DIR/bench/gen_prg
}

# timed LABEL COMMAND...: runs the command with standard input and output as
# given by the caller, appends its wall time in seconds to $TIMES_DIR/LABEL,
# its CPU time (user and system, all its threads) in seconds to
# $TIMES_DIR/LABEL.cpu and its peak resident size in kilobytes to
# $TIMES_DIR/LABEL.rss.
timed() {
  local label=$1
  shift
  local start stop status=0
  start=$(date +%s%N)
  /usr/bin/time -f '%M %U %S' -o "$TIMES_DIR/$label.last" "$@" || status=$?
  stop=$(date +%s%N)
  awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.6f\n", (b - a) / 1e9 }' >>"$TIMES_DIR/$label"
  # GNU time writes a "Command exited with non-zero status" line first then.
  tail -n 1 "$TIMES_DIR/$label.last" | awk '{ print $1 }' >>"$TIMES_DIR/$label.rss"
  tail -n 1 "$TIMES_DIR/$label.last" | awk '{ printf "%.2f\n", $2 + $3 }' >>"$TIMES_DIR/$label.cpu"
  return "$status"
}

# median FILE: the median of the numbers in FILE, one a line.
median() {
  sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# maximum FILE
maximum() {
  sort -g "$1" | tail -n 1
}

# ratio A B: A / B with two decimals.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}
