#!/usr/bin/env bash
# Throughput of the converter against cat and a GNU sed peer, side by side in
# one run, on one large generated file of ordinary program text.
#
#   bench/throughput.sh [--size 250M] [--runs 5] [--seed 1] [--profile real|adversarial]
#                       [--peer FILE] [--pinned] [--cpu N] [--no-sed]
#                       [--compare OTHER_BINARY]
#
# --profile picks the generated text (gen_prg --profile): "real" (the
# default) is like the programs people wrote, "adversarial" is crowded with
# the rules' keys.
#
# Builds Release in build-bench (PRG2ZARVO_BENCH_BUILD_DIR), writes the file
# into a temporary directory (removed at the end), then times, alternating,
# `cat FILE > OUT`, `dd bs=128K` (a copy through user space: GNU cat copies
# between two files inside the kernel, which no program that looks at the
# bytes can do), the interactive converter (`printf 'BASE\n' | prg2zarvo`),
# the batch converter on the file (`prg2zarvo FILE`) and as a filter
# (`prg2zarvo - < FILE > OUT`), both with their diagnostics written to a file,
# and `sed -f peer.sed FILE > OUT`. Prints the medians of the wall time and of
# the CPU time (user and system, all threads, from GNU time), the ratios
# against the targets and the peak resident sizes.
#
# --pinned also times cat, dd, the interactive converter and the batch converter
# on the file pinned to one core (`taskset -c N`, core 0 unless --cpu says
# otherwise): the cost of a byte on one core. --no-sed leaves the sed peer
# out (it takes the longest by far). --compare times another prg2zarvo
# binary (an older build) the same way in the same runs and prints its rows
# and ratios too.
#
# The sed peer is the project's shared bench/peer.sed beside the repository
# (../shared/bench/peer.sed from the project root); --peer or
# PRG2ZARVO_PEER_SED names another. SED names the sed to run (GNU sed only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

size=250M
runs=5
seed=1
profile=real
peer=${PRG2ZARVO_PEER_SED:-$(dirname "$ROOT")/shared/bench/peer.sed}
sed_bin=${SED:-sed}
pinned=0
cpu=0
with_sed=1
compare=""
usage="usage: $0 [--size 250M] [--runs 5] [--seed 1] [--profile real|adversarial] [--peer FILE] [--pinned] [--cpu N] [--no-sed] [--compare BIN]"
while [[ $# -gt 0 ]]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --profile) profile=$2; shift 2 ;;
    --peer) peer=$2; shift 2 ;;
    --pinned) pinned=1; shift ;;
    --cpu) cpu=$2; pinned=1; shift 2 ;;
    --no-sed) with_sed=0; shift ;;
    --compare) compare=$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

if ((with_sed)); then
  [[ -r $peer ]] || { echo "throughput: no sed peer script at $peer (use --peer or --no-sed)" >&2; exit 2; }
  if ! "$sed_bin" --version 2>/dev/null | head -n 1 | grep -q 'GNU sed'; then
    echo "throughput: $sed_bin is not GNU sed" >&2
    exit 2
  fi
fi
[[ -x /usr/bin/time ]] || { echo "throughput: needs /usr/bin/time (GNU time)" >&2; exit 2; }
if ((pinned)) && ! command -v taskset >/dev/null; then
  echo "throughput: --pinned needs taskset (util-linux)" >&2
  exit 2
fi
if [[ -n $compare ]]; then
  [[ -x $compare ]] || { echo "throughput: $compare is not an executable" >&2; exit 2; }
  compare=$(cd "$(dirname "$compare")" && pwd)/$(basename "$compare")
fi

build_release
work=$(mktemp -d "${TMPDIR:-/tmp}/prg2zarvo-throughput.XXXXXX")
trap 'rm -rf "$work"' EXIT
TIMES_DIR=$work/times
mkdir "$TIMES_DIR"

file=$work/big.prg
"$GEN" --size "$size" --seed "$seed" --profile "$profile" --output "$file"
bytes=$(stat -c %s "$file")
lines=$(tr -dc '\r' <"$file" | wc -c)
cat "$file" >/dev/null  # into the page cache before the first timed run

cd "$work"
# Each command starts with no output file and no dirty pages left by the one
# before, so that none pays for another's writeback.
settle() {
  rm -f out.cat out.dd big.pgm out.sed out.filter diagnostics
  sync
}
pin=()
if ((pinned)); then pin=(taskset -c "$cpu"); fi

# converters PREFIX BINARY: one run of each way of converting with BINARY,
# labelled PREFIX-interactive and so on.
converters() {
  settle
  printf 'big\n' | timed "$1-interactive" "$2" >/dev/null
  [[ -s big.pgm ]] || { echo "throughput: $2 wrote nothing" >&2; exit 1; }
  settle
  timed "$1-batch" "$2" "$file" >/dev/null 2>diagnostics
  settle
  timed "$1-filter" "$2" - <"$file" >out.filter 2>diagnostics
  if ((pinned)); then
    settle
    printf 'big\n' | timed "$1-interactive-pinned" "${pin[@]}" "$2" >/dev/null
    settle
    timed "$1-batch-pinned" "${pin[@]}" "$2" "$file" >/dev/null 2>diagnostics
  fi
}
for ((r = 1; r <= runs; r++)); do
  settle
  timed cat cat "$file" >out.cat
  settle
  timed dd dd if="$file" of=out.dd bs=128K status=none
  if ((pinned)); then
    settle
    timed cat-pinned "${pin[@]}" cat "$file" >out.cat
    settle
    timed dd-pinned "${pin[@]}" dd if="$file" of=out.dd bs=128K status=none
  fi
  converters new "$BIN"
  if [[ -n $compare ]]; then converters old "$compare"; fi
  if ((with_sed)); then
    settle
    timed sed "$sed_bin" -f "$peer" "$file" >out.sed
  fi
done
settle

mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')
echo "file: $bytes bytes ($mb MiB), $lines lines, seed $seed, profile $profile; $runs runs each; $(nproc) cores"
if ((pinned)); then echo "pinned: taskset -c $cpu"; fi
printf '%-40s %9s %9s %9s %12s\n' "" "wall s" "MiB/s" "CPU s" "peak RSS KB"
row() {
  local t
  t=$(median "$TIMES_DIR/$2")
  printf '%-40s %9.3f %9.1f %9.2f %12s\n' "$1" "$t" \
    "$(awk -v b="$bytes" -v s="$t" 'BEGIN { print b / 1048576 / s }')" \
    "$(median "$TIMES_DIR/$2.cpu")" "$(maximum "$TIMES_DIR/$2.rss")"
}
row "cat" cat
row "dd bs=128K" dd
if ((pinned)); then
  row "cat, pinned" cat-pinned
  row "dd bs=128K, pinned" dd-pinned
fi
# rows PREFIX NAME
rows() {
  row "$2 (interactive)" "$1-interactive"
  row "$2 FILE (batch)" "$1-batch"
  row "$2 - (batch filter)" "$1-filter"
  if ((pinned)); then
    row "$2 (interactive), pinned" "$1-interactive-pinned"
    row "$2 FILE (batch), pinned" "$1-batch-pinned"
  fi
}
rows new prg2zarvo
if [[ -n $compare ]]; then rows old "$(basename "$compare")"; fi
if ((with_sed)); then row "sed -f peer.sed" sed; fi

wall() { median "$TIMES_DIR/$1"; }
cpu_of() {
  # CPU times of 0.00 (below GNU time's resolution) count as 0.01.
  awk -v c="$(median "$TIMES_DIR/$1.cpu")" 'BEGIN { print c < 0.01 ? 0.01 : c }'
}
verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }
# check TEXT VALUE TARGET-EXPRESSION: one line of a ratio and its target.
check() {
  printf '%-48s %6s  (target %s)  %s\n' "$1" "$2" "$3" "$(verdict "$2 $3")"
}
# ratios PREFIX
ratios() {
  local interactive batch filter
  interactive=$(cpu_of "$1-interactive")
  check "interactive/cat wall time" "$(ratio "$(wall "$1-interactive")" "$(wall cat)")" "<= 1.3"
  check "interactive/cat CPU time" "$(ratio "$interactive" "$(cpu_of cat)")" "<= 4"
  if ((pinned)); then
    check "interactive/cat wall time, pinned" \
      "$(ratio "$(wall "$1-interactive-pinned")" "$(wall cat-pinned)")" "<= $pinned_target"
    printf '%-48s %6s\n' "interactive/dd wall time, pinned" \
      "$(ratio "$(wall "$1-interactive-pinned")" "$(wall dd-pinned)")"
  fi
  check "batch FILE/interactive CPU time" "$(ratio "$(cpu_of "$1-batch")" "$interactive")" "<= 1.5"
  check "batch -/interactive CPU time" "$(ratio "$(cpu_of "$1-filter")" "$interactive")" "<= 1.5"
  if ((with_sed)); then
    check "sed/interactive wall time" "$(ratio "$(wall sed)" "$(wall "$1-interactive")")" ">= 30"
  fi
  check "interactive peak RSS KB" "$(maximum "$TIMES_DIR/$1-interactive.rss")" "< 8192"
}
# A copy's cost on one core: text like real programs, or at most 4x on the
# text crowded with keys.
pinned_target=2.5
if [[ $profile == adversarial ]]; then pinned_target=4; fi
echo "prg2zarvo:"
ratios new
if [[ -n $compare ]]; then
  echo "$(basename "$compare"):"
  ratios old
  printf '%-48s %6s\n' "interactive wall time / $(basename "$compare")'s" \
    "$(ratio "$(wall new-interactive)" "$(wall old-interactive)")"
  if ((pinned)); then
    printf '%-48s %6s\n' "interactive wall time, pinned / $(basename "$compare")'s" \
      "$(ratio "$(wall new-interactive-pinned)" "$(wall old-interactive-pinned)")"
  fi
fi
