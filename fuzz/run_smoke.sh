#!/usr/bin/env bash
# Builds the libFuzzer targets (build dir build-fuzz, clang++-14) and runs
# each for a fixed number of runs from its seed corpus under fuzz/corpus, the
# targets side by side, one process each.
# Beside them, a few rounds of fuzz/hostile_state.sh drive the instrumented
# program over hostile state folders.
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
  "loop_failure_fuzzer convert 4096 fuzz/convert.dict"
  "reply_fuzzer reply 512 -"
  "scan_fuzzer scan 1024 -"
  "options_fuzzer options 512 -"
  "batch_file_fuzzer convert 4096 fuzz/convert.dict"
  "config_fuzzer config 16384 fuzz/config.dict"
  "lsp_message_fuzzer lsp 4096 fuzz/lsp.dict"
)

# run_target TARGET CORPUS MAX_LEN DICT: one target's run; its result line
# goes to $work/TARGET.result, its status is the run's.
run_target() {
  local target=$1 corpus=$2 max_len=$3 dict=$4
  local binary=build-fuzz/fuzz/$target start dict_option=()
  mkdir -p "$work/$target"
  [ "$dict" = - ] || dict_option=(-dict="$dict")
  start=$(date +%s)
  if "$binary" "${dict_option[@]}" -runs="$runs" -max_len="$max_len" -timeout=10 -seed=1 \
      -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
      "$work/$target" "fuzz/corpus/$corpus" >"$work/$target.log" 2>&1; then
    echo "$target: clean after $runs runs ($(($(date +%s) - start)) s)" >"$work/$target.result"
  else
    echo "$target: FINDING (see $artifacts/ and the log below)" >"$work/$target.result"
    tail -n 60 "$work/$target.log" >>"$work/$target.result"
    return 1
  fi
}

# The targets run side by side, one process each.
pids=()
names=()
for entry in "${targets[@]}"; do
  read -r target corpus max_len dict <<<"$entry"
  [ -x "build-fuzz/fuzz/$target" ] || continue
  run_target "$target" "$corpus" "$max_len" "$dict" &
  pids+=("$!")
  names+=("$target")
done
# Hostile state folders against the instrumented program itself, beside
# the targets: a round of hostile_state.sh (HOSTILE_ROUNDS of them).
(
  if BINARY=build-fuzz/prg2zarvo ROUNDS=${HOSTILE_ROUNDS:-40} SEED=1 fuzz/hostile_state.sh \
      >"$work/hostile_state.log" 2>&1; then
    tail -n 1 "$work/hostile_state.log" >"$work/hostile_state.result"
  else
    { echo "hostile_state: FINDING"; tail -n 40 "$work/hostile_state.log"; } >"$work/hostile_state.result"
    exit 1
  fi
) &
pids+=("$!")
names+=(hostile_state)
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$work/${names[$i]}.result"
done
exit "$status"
