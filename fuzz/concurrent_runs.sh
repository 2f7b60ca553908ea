#!/usr/bin/env bash
# Batch runs over one tree at the same time (Release build, build dir
# build-bounds). Each round starts RUNS runs within the time of one run
# alone, so that they overlap and end in every order: one over the whole tree
# and the others over interleaved shares of its files, so that every output
# directory gets outputs from several runs at once and each run adds records
# to the same manifests. After every round each run must have ended with exit
# status 0, every output must be the complete conversion of its source, no
# temporary file may be left, and no record may be lost: once every source
# changes, a run without --force must replace every output (an output whose
# record a run lost would be refused as changed by hand). A run with
# --no-wait joins each round and must either finish or refuse with its
# message and exit status 1.
#
#   fuzz/concurrent_runs.sh
#   FILES=600 ROUNDS=10 RUNS=4 fuzz/concurrent_runs.sh
#   BINARY=/path/to/prg2zarvo fuzz/concurrent_runs.sh
set -euo pipefail
cd "$(dirname "$0")/.."

files=${FILES:-300}
rounds=${ROUNDS:-6}
runs=${RUNS:-3}
jobs=${JOBS:-6}

. fuzz/batch_checks.sh

# write_sources DIR VERSION: FILES program files in a few directories, some
# large enough that the runs overlap; VERSION changes every output.
write_sources() {
  local dir=$1 version=$2 i sub lines k
  for ((i = 0; i < files; i++)); do
    sub=$dir/d$((i % 5))
    mkdir -p "$sub"
    lines=$((i % 25 == 0 ? 20000 : 60))
    {
      printf '* version %s of file %d\r\n' "$version" "$i"
      for ((k = 0; k < lines; k += 6)); do
        printf 'USE cust%d\r\n   SELECT 2\r\n   USE\r\n   x = SPACE(%d)\r\nZAP\r\n' "$i" "$k"
        printf '@ 1,1 GET x PICTURE "999.99"\r\n'
      done
    } >"$sub/F$i.prg"
  done
}

# expected_outputs VERSION: the outputs of one run alone over the sources of
# VERSION, under $work/expected-VERSION.
expected_outputs() {
  local dest=$work/expected-$1
  rm -rf "$dest"
  mkdir -p "$dest"
  write_sources "$dest" "$1"
  "$binary" -qq -j 4 "$dest" >/dev/null 2>&1 || fail "a run alone over version $1 failed"
}

# check_tree VERSION: every source of the tree has its output, equal to the
# one a run alone writes; nothing else is named like an output or a
# temporary file. Prints how many outputs are as expected.
check_tree() {
  local expected=$work/expected-$1 good=0 relative
  while IFS= read -r -d '' relative; do
    if cmp -s "$work/tree/${relative%.prg}.pgm" "$expected/${relative%.prg}.pgm"; then
      good=$((good + 1))
    else
      fail "version $1: ${relative%.prg}.pgm is not the complete output of its source"
    fi
  done < <(cd "$work/tree" && find . -name '*.prg' -printf '%P\0')
  local left
  left=$(find "$work/tree" -name '*prg2zarvo-tmp*' | wc -l)
  [ "$left" -eq 0 ] || fail "version $1: $left temporary files left"
  echo "$good"
}

expected_outputs A
expected_outputs B
mkdir -p "$work/tree"
write_sources "$work/tree" A
begin=$(date +%s%N)
"$binary" -qq -j 4 "$work/tree" >/dev/null 2>&1 || fail "the first run failed"
run_ms=$((($(date +%s%N) - begin) / 1000000))

# Every source, split into RUNS - 1 interleaved shares.
mapfile -d '' sources < <(cd "$work/tree" && find . -name '*.prg' -printf '%P\0' | sort -z)
echo "concurrent runs: $files files, $rounds rounds of $runs runs at once and one with --no-wait"
refused_total=0
for ((round = 1; round <= rounds; round++)); do
  version=$([ $((round % 2)) -eq 1 ] && echo B || echo A)
  write_sources "$work/tree" "$version"
  pids=()
  for ((r = 0; r < runs; r++)); do
    if [ "$r" -eq 0 ]; then
      operands=(.)
    else
      operands=()
      for ((i = r - 1; i < ${#sources[@]}; i += runs - 1)); do operands+=("${sources[$i]}"); done
    fi
    # Each starts within the time of a run alone, so that they end (and save
    # their records) in every order.
    delay=$(awk "BEGIN{print $((RANDOM % (run_ms + 1))) / 1000}")
    (cd "$work/tree" && sleep "$delay" && exec "$binary" -qq -j $((r == 0 ? 4 : 1 + r % 2)) \
      "${operands[@]}") >"$work/run$r.log" 2>&1 &
    pids+=($!)
  done
  delay=$(awk "BEGIN{print $((RANDOM % (run_ms + 1))) / 1000}")
  (cd "$work/tree" && sleep "$delay" && exec "$binary" -qq --no-wait .) >"$work/no-wait.log" 2>&1 &
  no_wait_pid=$!
  no_wait_status=0
  wait "$no_wait_pid" || no_wait_status=$?
  for ((r = 0; r < runs; r++)); do
    status=0
    wait "${pids[$r]}" || status=$?
    if [ "$status" -ne 0 ]; then
      fail "round $round: run $r ended with exit status $status"
      head -n 5 "$work/run$r.log" >&2
    fi
  done
  if [ "$no_wait_status" -eq 1 ] &&
    grep -q 'another prg2zarvo run is converting into it (--no-wait: not waiting)' \
      "$work/no-wait.log"; then
    refused_total=$((refused_total + 1))
  elif [ "$no_wait_status" -ne 0 ]; then
    fail "round $round: the --no-wait run ended with exit status $no_wait_status"
    head -n 5 "$work/no-wait.log" >&2
  fi
  good=$(check_tree "$version")
  echo "  round $round (version $version): all $runs runs finished; $good of $files outputs" \
    "complete and as a run alone writes them"
done
echo "  the --no-wait run refused in $refused_total of $rounds rounds and finished in the others"

if [ -s "$failures" ]; then
  echo "concurrent runs: FAILED"
  exit 1
fi
echo "concurrent runs: passed"
