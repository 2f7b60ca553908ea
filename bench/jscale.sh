#!/usr/bin/env bash
# How the batch front end scales with -j: a generated tree of a thousand
# program files converted with -j 1, 2, 4, ... up to the cores present.
#
#   bench/jscale.sh [--files 1000] [--size 256K] [--runs 3] [--jobs "1 2 4 8"] [--dry-run]
#                   [--compare OTHER_BINARY] [--ceiling]
#
# Needs the batch front end (`prg2zarvo -j N -o DIR PATH`). Each run writes
# into a fresh output directory, with no dirty pages left by the run before.
# --dry-run passes -n: the files are converted and reported but not written
# (nor flushed to disk), which shows the scaling of the conversion alone.
# Prints the median wall time per N, the speed-up against -j 1 and the
# target 0.7 x N. --compare times another prg2zarvo binary (an older build)
# too, each of its runs right after the same run of this one, and prints its
# table and the ratio of the two times per N.
# --ceiling also times, for each N, N separate processes started together,
# each converting its share of the files with -j 1 (into an output directory
# of its own): what this machine gives N independent workers that share
# nothing but its processors, memory and disk. The speed-up of -j N is then
# also shown as a share of that ceiling.
set -euo pipefail
source "$(dirname "$0")/common.sh"

files=1000
size=256K
runs=3
cores=$(nproc)
jobs=""
dry_run=()
compare=""
ceiling=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --dry-run) dry_run=(-n); shift ;;
    --files) files=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --compare) compare=$2; shift 2 ;;
    --ceiling) ceiling=1; shift ;;
    *) echo "usage: $0 [--files 1000] [--size 256K] [--runs 3] [--jobs \"1 2 4\"] [--dry-run] [--compare BIN] [--ceiling]" >&2; exit 2 ;;
  esac
done
if [[ -z $jobs ]]; then
  for ((n = 1; n < cores; n *= 2)); do jobs+="$n "; done
  jobs+="$cores"
fi

build_release
if ! "$BIN" --version >/dev/null 2>&1; then
  echo "jscale: $BIN has no batch front end yet (prg2zarvo -j N PATH)" >&2
  exit 2
fi
[[ -x /usr/bin/time ]] || { echo "jscale: needs /usr/bin/time (GNU time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/prg2zarvo-jscale.XXXXXX")
trap 'rm -rf "$work"' EXIT
TIMES_DIR=$work/times
mkdir "$TIMES_DIR"
"$GEN" --tree "$work/src" --files "$files" --size "$size" --seed 1
bytes=$(du -sb "$work/src" | cut -f1)
cat "$work"/src/*/* >/dev/null  # into the page cache

# run_one LABEL BINARY N: one timed run into a fresh output directory.
run_one() {
  local status=0
  rm -rf "$work/out"
  sync
  timed "$1$3" "$2" -q "${dry_run[@]}" -j "$3" -o "$work/out" "$work/src" >/dev/null \
    2>"$work/stderr" || status=$?
  if ((status > 1)); then
    echo "jscale: $2 -j $3 failed with status $status:" >&2
    head -n 5 "$work/stderr" >&2
    exit 1
  fi
}

# run_split N: N processes with -j 1 at once, each on every N-th file, each
# into its own output directory; timed as one run labelled sN.
run_split() {
  local n=$1 k start stop status=0 pids=()
  rm -rf "$work"/split-out.*
  sync
  find "$work/src" -type f | sort | split -n "r/$n" -d -a 3 - "$work/split-list."
  start=$(date +%s%N)
  for ((k = 0; k < n; k++)); do
    "$BIN" -q "${dry_run[@]}" -j 1 -o "$work/split-out.$k" "@$(printf '%s/split-list.%03d' "$work" "$k")" \
      >/dev/null 2>"$work/stderr.$k" &
    pids+=("$!")
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
  stop=$(date +%s%N)
  if ((status > 1)); then
    echo "jscale: a split run with $n processes failed with status $status" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.6f\n", (b - a) / 1e9 }' >>"$TIMES_DIR/s$n"
  rm -f "$work"/split-list.* "$work"/stderr.*
}
for ((r = 1; r <= runs; r++)); do
  for n in $jobs; do
    run_one j "$BIN" "$n"
    if [[ -n $compare ]]; then run_one c "$compare" "$n"; fi
    if ((ceiling)); then run_split "$n"; fi
  done
done
converted=$( (find "$work/out" -iname '*.pgm' 2>/dev/null || true) | wc -l)

mode="written to disk"
if ((${#dry_run[@]})); then mode="dry run (nothing written)"; fi
echo "tree: $files files, $bytes bytes; $converted outputs, $mode; $runs runs each; $cores cores"
# table LABEL: the medians of the runs labelled LABEL.
table() {
  printf '%6s %10s %10s %10s %8s\n' "-j" "median s" "speed-up" "target" ""
  local base t speedup target mark
  base=$(median "$TIMES_DIR/${1}1")
  for n in $jobs; do
    t=$(median "$TIMES_DIR/$1$n")
    speedup=$(ratio "$base" "$t")
    target=$(awk -v n="$n" 'BEGIN { printf "%.2f", 0.7 * n }')
    mark=$(awk -v s="$speedup" -v t="$target" -v n="$n" 'BEGIN { print (n == 1 || s >= t) ? "ok" : "MISSED" }')
    printf '%6s %10.3f %10s %10s %8s\n' "$n" "$t" "$speedup" "$target" "$mark"
  done
}
if [[ -n $compare ]]; then echo "$BIN:"; fi
table j
if ((ceiling)); then
  echo "ceiling: N processes with -j 1 at once, each on 1/N of the files"
  printf '%6s %10s %10s %16s\n' "-j" "median s" "speed-up" "-j N / ceiling"
  base=$(median "$TIMES_DIR/j1")
  for n in $jobs; do
    t=$(median "$TIMES_DIR/s$n")
    printf '%6s %10.3f %10s %16s\n' "$n" "$t" "$(ratio "$base" "$t")" \
      "$(ratio "$t" "$(median "$TIMES_DIR/j$n")")"
  done
fi
if [[ -n $compare ]]; then
  echo "$compare:"
  table c
  printf '%6s %14s\n' "-j" "time / other's"
  for n in $jobs; do
    printf '%6s %14s\n' "$n" "$(ratio "$(median "$TIMES_DIR/j$n")" "$(median "$TIMES_DIR/c$n")")"
  done
fi
