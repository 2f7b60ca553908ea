#!/usr/bin/env bash
# The language server's diagnostic round trip in an output: the time from a
# change sent to prg2zarvo --lsp until the diagnostics of that change come
# back, for an output of about 5,000 lines converted from a generated
# source (the target is 50 ms). Side by side in the same session it times a
# request that converts nothing (a hover on a line with no item), the cost
# of the pipe and the JSON alone. Prints the medians and the 90th
# percentiles of both, and the ratio of the round trip to the target.
#
#   bench/lsp_roundtrip.sh [--lines 5000] [--runs 50] [--seed 1]
set -euo pipefail
source "$(dirname "$0")/common.sh"

lines=5000
runs=50
seed=1
while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    *) echo "usage: bench/lsp_roundtrip.sh [--lines N] [--runs N] [--seed N]" >&2; exit 2 ;;
  esac
done

build_release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/.git" "$work/tree/app"
"$GEN" --size 2M --seed "$seed" >"$work/generated.prg"
exec python3 "$ROOT/bench/lsp_roundtrip.py" "$BIN" "$work" "$lines" "$runs"
