#!/usr/bin/env bash
# Builds the libFuzzer targets (build dir build-fuzz, clang++-14) and runs
# each for a fixed number of runs from its seed corpus under fuzz/corpus.
# Exits non-zero when a target finds a crash, a sanitizer report, a failed
# check, a leak or a timeout; the input that did it is kept under
# build-fuzz/artifacts/.
#
#   fuzz/run_smoke.sh            200000 runs per target
#   RUNS=1000000 fuzz/run_smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-200000}
jobs=${JOBS:-6}

cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "$jobs"

artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# target  seed corpus  longest input  dictionary
targets=(
  "convert_fuzzer convert 4096 fuzz/convert.dict"
  "reply_fuzzer reply 512 -"
  "options_fuzzer options 512 -"
  "batch_file_fuzzer convert 4096 fuzz/convert.dict"
)

status=0
for entry in "${targets[@]}"; do
  read -r target corpus max_len dict <<<"$entry"
  binary=build-fuzz/fuzz/$target
  [ -x "$binary" ] || continue
  mkdir -p "$work/$target"
  dict_option=()
  [ "$dict" = - ] || dict_option=(-dict="$dict")
  start=$(date +%s)
  if "$binary" "${dict_option[@]}" -runs="$runs" -max_len="$max_len" -timeout=10 -seed=1 \
      -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
      "$work/$target" "fuzz/corpus/$corpus" >"$work/$target.log" 2>&1; then
    echo "$target: clean after $runs runs ($(($(date +%s) - start)) s)"
  else
    echo "$target: FINDING (see $artifacts/ and the log below)"
    tail -n 60 "$work/$target.log"
    status=1
  fi
done
exit "$status"
