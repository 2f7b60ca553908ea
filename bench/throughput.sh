#!/usr/bin/env bash
# Throughput of the converter against cat and a GNU sed peer, side by side in
# one run, on one large generated file of ordinary program text.
#
#   bench/throughput.sh [--size 250M] [--runs 5] [--seed 1] [--peer FILE]
#
# Builds Release in build-bench (PRG2ZARVO_BENCH_BUILD_DIR), writes the file
# into a temporary directory (removed at the end), then times, alternating,
# `cat FILE > OUT`, the interactive converter (`printf 'BASE\n' | prg2zarvo`),
# the batch converter (`prg2zarvo FILE`, when the batch front end is built)
# and `sed -f peer.sed FILE > OUT`. Prints the medians, the ratios against
# the targets and the converter's peak resident size.
#
# The sed peer is the project's shared bench/peer.sed beside the repository
# (../shared/bench/peer.sed from the project root); --peer or
# PRG2ZARVO_PEER_SED names another. SED names the sed to run (GNU sed only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

size=250M
runs=5
seed=1
peer=${PRG2ZARVO_PEER_SED:-$(dirname "$ROOT")/shared/bench/peer.sed}
sed_bin=${SED:-sed}
while [[ $# -gt 0 ]]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --peer) peer=$2; shift 2 ;;
    *) echo "usage: $0 [--size 250M] [--runs 5] [--seed 1] [--peer FILE]" >&2; exit 2 ;;
  esac
done

[[ -r $peer ]] || { echo "throughput: no sed peer script at $peer (use --peer)" >&2; exit 2; }
if ! "$sed_bin" --version 2>/dev/null | head -n 1 | grep -q 'GNU sed'; then
  echo "throughput: $sed_bin is not GNU sed" >&2
  exit 2
fi
[[ -x /usr/bin/time ]] || { echo "throughput: needs /usr/bin/time (GNU time)" >&2; exit 2; }

build_release
work=$(mktemp -d "${TMPDIR:-/tmp}/prg2zarvo-throughput.XXXXXX")
trap 'rm -rf "$work"' EXIT
TIMES_DIR=$work/times
mkdir "$TIMES_DIR"

file=$work/big.prg
"$GEN" --size "$size" --seed "$seed" --output "$file"
bytes=$(stat -c %s "$file")
lines=$(tr -dc '\r' <"$file" | wc -c)
cat "$file" >/dev/null  # into the page cache before the first timed run

# The batch front end exists when the binary accepts --version.
batch=0
if "$BIN" --version >/dev/null 2>&1; then batch=1; fi

cd "$work"
# Each command starts with no output file and no dirty pages left by the one
# before, so that none pays for another's writeback.
settle() {
  rm -f out.cat big.pgm out.sed
  sync
}
for ((r = 1; r <= runs; r++)); do
  settle
  timed cat cat "$file" >out.cat
  settle
  printf 'big\n' | timed converter "$BIN" >/dev/null
  [[ -s big.pgm ]] || { echo "throughput: the converter wrote nothing" >&2; exit 1; }
  if ((batch)); then
    settle
    timed batch "$BIN" "$file" >/dev/null 2>&1
  fi
  settle
  timed sed "$sed_bin" -f "$peer" "$file" >out.sed
done
settle

cat_s=$(median "$TIMES_DIR/cat")
conv_s=$(median "$TIMES_DIR/converter")
sed_s=$(median "$TIMES_DIR/sed")
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')

echo "file: $bytes bytes ($mb MiB), $lines lines, seed $seed; $runs runs each; $(nproc) cores"
printf '%-26s %10s %10s %12s\n' "" "median s" "MiB/s" "peak RSS KB"
row() {
  printf '%-26s %10.3f %10.1f %12s\n' "$1" "$2" "$(awk -v b="$bytes" -v s="$2" 'BEGIN { print b / 1048576 / s }')" "$3"
}
row "cat" "$cat_s" "$(maximum "$TIMES_DIR/cat.rss")"
row "prg2zarvo (interactive)" "$conv_s" "$(maximum "$TIMES_DIR/converter.rss")"
if ((batch)); then
  row "prg2zarvo FILE (batch)" "$(median "$TIMES_DIR/batch")" "$(maximum "$TIMES_DIR/batch.rss")"
fi
row "sed -f peer.sed" "$sed_s" "$(maximum "$TIMES_DIR/sed.rss")"

conv_cat=$(ratio "$conv_s" "$cat_s")
sed_conv=$(ratio "$sed_s" "$conv_s")
rss_kb=$(maximum "$TIMES_DIR/converter.rss")
verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }
echo "converter/cat wall time: $conv_cat (target <= 2)  $(verdict "$conv_cat <= 2")"
echo "sed/converter wall time: $sed_conv (target >= 30)  $(verdict "$sed_conv >= 30")"
echo "converter peak RSS: $rss_kb KB (target < 8192)  $(verdict "$rss_kb < 8192")"
if ((batch)); then
  batch_s=$(median "$TIMES_DIR/batch")
  echo "batch/cat wall time: $(ratio "$batch_s" "$cat_s"); sed/batch: $(ratio "$sed_s" "$batch_s")"
fi
