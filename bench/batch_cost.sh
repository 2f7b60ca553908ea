#!/usr/bin/env bash
# What the batch front end costs on one large file beyond the conversion
# itself: the batch run (`prg2zarvo -n FILE`, `prg2zarvo FILE` writing a new
# output, and again over the output it wrote, whose work items may then be
# looked for in it) against the interactive run of the same file
# (`printf 'BASE\n' | prg2zarvo`), side by side in one run, alternating.
# The batch run keeps a file's diagnostics and work items in spill buffers,
# so its peak memory must not grow with the file, and its CPU time should
# stay near the interactive run's.
#
#   bench/batch_cost.sh [--size 100M] [--runs 5] [--seed 1] [--profile real|adversarial]
#                       [--compare OTHER_BINARY]
#
# Prints, per run kind, the median wall and CPU times (user and system, all
# threads), the peak resident size (the largest of the runs) and the ratios
# of the batch runs' figures to the interactive run's. --compare times
# another prg2zarvo binary (an older build) the same way in the same runs.
set -euo pipefail
source "$(dirname "$0")/common.sh"

size=100M
runs=5
seed=1
profile=real
compare=""
usage="usage: $0 [--size 100M] [--runs 5] [--seed 1] [--profile real|adversarial] [--compare BIN]"
while [[ $# -gt 0 ]]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --profile) profile=$2; shift 2 ;;
    --compare) compare=$(readlink -f "$2"); shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
build_release

work=$(mktemp -d "${TMPDIR:-/tmp}/prg2zarvo-batch-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
TIMES_DIR=$work/times
mkdir -p "$TIMES_DIR" "$work/in"
"$GEN" --seed "$seed" --size "$size" --profile "$profile" --output "$work/in/BIG.prg"

binaries=("this:$BIN")
[[ -n $compare ]] && binaries+=("other:$compare")

for ((run = 0; run < runs; run++)); do
  for entry in "${binaries[@]}"; do
    name=${entry%%:*}
    bin=${entry#*:}
    rm -f "$work/in/BIG.pgm"
    (cd "$work/in" && printf 'BIG\n' | timed "$name.interactive" "$bin" >/dev/null)
    rm -f "$work/in/BIG.pgm"
    timed "$name.dry" "$bin" -n "$work/in/BIG.prg" >/dev/null 2>"$work/stderr" || true
    rm -f "$work/in/BIG.pgm"
    timed "$name.batch" "$bin" "$work/in/BIG.prg" >/dev/null 2>"$work/stderr" || true
    timed "$name.again" "$bin" "$work/in/BIG.prg" >/dev/null 2>"$work/stderr" || true
  done
done

printf '%s of %s text, %d runs\n' "$size" "$profile" "$runs"
printf '%-7s %-12s %9s %9s %10s %9s %9s %9s\n' \
  binary run wall_s cpu_s peak_kb wall_x cpu_x rss_x
for entry in "${binaries[@]}"; do
  name=${entry%%:*}
  base_wall=$(median "$TIMES_DIR/$name.interactive")
  base_cpu=$(median "$TIMES_DIR/$name.interactive.cpu")
  base_rss=$(maximum "$TIMES_DIR/$name.interactive.rss")
  for kind in interactive dry batch again; do
    wall=$(median "$TIMES_DIR/$name.$kind")
    cpu=$(median "$TIMES_DIR/$name.$kind.cpu")
    rss=$(maximum "$TIMES_DIR/$name.$kind.rss")
    label=$kind
    [[ $kind == dry ]] && label="-n"
    printf '%-7s %-12s %9.3f %9.2f %10d %9s %9s %9s\n' "$name" "$label" "$wall" "$cpu" "$rss" \
      "$(ratio "$wall" "$base_wall")" "$(ratio "$cpu" "$base_cpu")" "$(ratio "$rss" "$base_rss")"
  done
done
if [[ -n $compare ]]; then
  echo "this / other:"
  for kind in interactive dry batch again; do
    label=$kind
    [[ $kind == dry ]] && label="-n"
    printf '  %-12s wall %s  cpu %s  peak %s\n' "$label" \
      "$(ratio "$(median "$TIMES_DIR/this.$kind")" "$(median "$TIMES_DIR/other.$kind")")" \
      "$(ratio "$(median "$TIMES_DIR/this.$kind.cpu")" "$(median "$TIMES_DIR/other.$kind.cpu")")" \
      "$(ratio "$(maximum "$TIMES_DIR/this.$kind.rss")" "$(maximum "$TIMES_DIR/other.$kind.rss")")"
  done
fi
