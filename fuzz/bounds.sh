#!/usr/bin/env bash
# Resource bounds of the converter, checked on a Release build (build dir
# build-bounds). These are checks, not timings: each prints what it measured
# and fails when a bound is broken.
#
# 1. One very long line (LINE_MB, default 200 MB) converts through the
#    interactive run without failure, gives the expected output, and its peak
#    resident size stays within LINE_FACTOR (default 6) times the line plus
#    16 MB. Three shapes: ordinary text, a line of leading blanks, and a
#    PICTURE template of 9s.
#
#   fuzz/bounds.sh
#   LINE_MB=20 fuzz/bounds.sh
set -euo pipefail
cd "$(dirname "$0")/.."

line_mb=${LINE_MB:-200}
line_factor=${LINE_FACTOR:-6}
jobs=${JOBS:-6}

cmake -S . -B build-bounds -DCMAKE_BUILD_TYPE=Release -DPRG2ZARVO_TESTS=OFF >/dev/null
cmake --build build-bounds -j "$jobs" --target prg2zarvo >/dev/null
binary=$PWD/build-bounds/prg2zarvo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# Runs the interactive conversion of $work/NAME.prg and prints the peak
# resident size in kB; fails unless the run ends with status 0.
convert_interactive() {
  local name=$1
  local status=0
  printf '%s\n' "$work/$name" | /usr/bin/time -f %M -o "$work/$name.rss" "$binary" \
    >"$work/$name.console" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    fail "$name: exit status $status"
    tail -n 5 "$work/$name.console"
  fi
  cat "$work/$name.rss"
}

# check_long_line NAME EXPECTED_OUTPUT: converts $work/NAME.prg, compares
# the output with EXPECTED_OUTPUT and checks the memory bound.
check_long_line() {
  local name=$1 expected=$2
  local bytes rss_kb limit_kb start seconds
  bytes=$(stat -c %s "$work/$name.prg")
  start=$(date +%s)
  rss_kb=$(convert_interactive "$name")
  seconds=$(($(date +%s) - start))
  limit_kb=$((line_factor * bytes / 1024 + 16 * 1024))
  if ! cmp -s "$work/$name.pgm" "$expected"; then
    fail "$name: output differs from the expected bytes"
  fi
  echo "$name: $((bytes / 1048576)) MB line, peak RSS $((rss_kb / 1024)) MB" \
    "($(awk "BEGIN{printf \"%.2f\", $rss_kb * 1024 / $bytes}")x the line," \
    "bound ${line_factor}x + 16 MB), ${seconds} s"
  if [ "$rss_kb" -gt "$limit_kb" ]; then
    fail "$name: peak RSS ${rss_kb} kB above ${limit_kb} kB"
  fi
  rm -f "$work/$name.prg" "$work/$name.pgm"
}

n=$((line_mb * 1048576))

# Ordinary text that no rule changes: the output is the input.
{
  printf '? '
  yes 'a + ' | tr -d '\n' | head -c "$n" || true  # yes ends on SIGPIPE
  printf '\r\n'
} >"$work/text.prg"
cp "$work/text.prg" "$work/text.expected"
check_long_line text "$work/text.expected"
rm -f "$work/text.expected"

# A line of leading blanks: all of it is the indent.
{
  head -c "$n" /dev/zero | tr '\0' ' '
  printf 'USE cust\r\n'
} >"$work/indent.prg"
cp "$work/indent.prg" "$work/indent.expected"
check_long_line indent "$work/indent.expected"
rm -f "$work/indent.expected"

# A template of nothing but 9s becomes its count.
{
  printf "@ 1,1 GET x PICTURE '"
  head -c "$n" /dev/zero | tr '\0' '9'
  printf "'\r\n"
} >"$work/picture.prg"
printf "@ 1,1 GET x PICTURE '%d' \r\n" "$n" >"$work/picture.expected"
check_long_line picture "$work/picture.expected"

if [ "$failed" -ne 0 ]; then
  echo "bounds: FAILED"
  exit 1
fi
echo "bounds: all within bounds"
