#!/usr/bin/env bash
# Resource bounds of the converter, checked on a Release build (build dir
# build-bounds). These are checks, not timings: each prints what it measured
# and fails when a bound is broken.
#
# 1. One very long line (LINE_MB, default 200 MB) converts through the
#    interactive run without failure, gives the expected output, and its peak
#    resident size stays within LINE_FACTOR (default 6) times the source plus
#    16 MB. Four shapes: ordinary text, the same behind 4 MB of ordinary
#    lines (converted on several threads), a line of leading blanks, and a
#    PICTURE template of 9s.
# 2. With the batch front end: a tree of TREE_FILES (default 100,000) small
#    files converts in one run with -j 4 under a limit of 64 open descriptors,
#    and the peak resident size grows by less than FILE_KB (default 2) kB per
#    file from a tenth of the tree to the whole tree.
# 3. With the batch front end: a run over LEAK_FILES (default 2,000) files in
#    an ASan build (build dir build-bounds-asan) ends without a leak report.
#
#   fuzz/bounds.sh
#   LINE_MB=20 TREE_FILES=10000 fuzz/bounds.sh
#   BINARY=PATH fuzz/bounds.sh     (checks another build instead)
set -euo pipefail
cd "$(dirname "$0")/.."

line_mb=${LINE_MB:-200}
line_factor=${LINE_FACTOR:-6}
tree_files=${TREE_FILES:-100000}
file_kb=${FILE_KB:-2}
leak_files=${LEAK_FILES:-2000}
jobs=${JOBS:-6}

. fuzz/batch_checks.sh

# Runs the interactive conversion of $work/NAME.prg and prints the peak
# resident size in kB; fails unless the run ends with status 0.
convert_interactive() {
  local name=$1
  local status=0
  printf '%s\n' "$work/$name" | /usr/bin/time -f %M -o "$work/$name.rss" "$binary" \
    >"$work/$name.console" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    fail "$name: exit status $status"
    tail -n 5 "$work/$name.console" >&2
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
  echo "$name: $((bytes / 1048576)) MB source, peak RSS $((rss_kb / 1024)) MB" \
    "($(awk "BEGIN{printf \"%.2f\", $rss_kb * 1024 / $bytes}")x the source," \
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

# The same long line behind 4 MB of ordinary lines, which the interactive
# run converts on several threads; the long line goes through in order.
{
  yes '? a + b' | head -n 500000 | sed 's/$/\r/' || true  # yes ends on SIGPIPE
  printf '? '
  yes 'a + ' | tr -d '\n' | head -c "$n" || true
  printf '\r\nUSE cust\r\nUSE\r\n'
} >"$work/behind.prg"
{
  head -c $((500000 * 9 + 2 + n + 2)) "$work/behind.prg"
  printf 'USE cust\r\nCLOSE TABLE cust\r\n'
} >"$work/behind.expected"
check_long_line behind "$work/behind.expected"

# A template of nothing but 9s becomes its count.
{
  printf "@ 1,1 GET x PICTURE '"
  head -c "$n" /dev/zero | tr '\0' '9'
  printf "'\r\n"
} >"$work/picture.prg"
printf "@ 1,1 GET x PICTURE '%d' \r\n" "$n" >"$work/picture.expected"
check_long_line picture "$work/picture.expected"

rm -f "$work"/*.console "$work"/*.rss

# write_tree DIR COUNT: COUNT small program files, a thousand a directory.
write_tree() {
  python3 - "$1" "$2" <<'PYTHON'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
body = (b"* file %d\r\nUSE cust\r\nDO WHILE .NOT. eof()\r\n"
        b"   @ 1,1 SAY name PICTURE '!!!!'\r\n   SKIP\r\nENDDO\r\nUSE\r\n")
for i in range(count):
    directory = os.path.join(root, "d%03d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "F%d.prg" % i), "wb") as f:
        f.write(body % i)
PYTHON
}

# convert_tree DIR: a batch run over DIR with few descriptors; prints the
# peak resident size in kB.
convert_tree() {
  local status=0
  (ulimit -n 64 && /usr/bin/time -f %M -o "$work/tree.rss" "$binary" -q -j 4 "$1" \
    >"$work/tree.log" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    fail "batch run over $1: exit status $status"
    head -n 5 "$work/tree.log" >&2
  fi
  cat "$work/tree.rss"
}

if ! "$binary" --version >/dev/null 2>&1; then
  echo "tree, leaks: skipped, this build has no batch front end"
else
  small_files=$((tree_files / 10))
  write_tree "$work/small" "$small_files"
  start=$(date +%s)
  small_kb=$(convert_tree "$work/small")
  small_seconds=$(($(date +%s) - start))
  rm -rf "$work/small"
  write_tree "$work/tree" "$tree_files"
  start=$(date +%s)
  tree_kb=$(convert_tree "$work/tree")
  tree_seconds=$(($(date +%s) - start))
  # The bases in the state folders are named as the outputs are.
  outputs=$(find "$work/tree" -name '*.pgm' -not -path '*/.prg2zarvo/*' | wc -l)
  [ "$outputs" -eq "$tree_files" ] || fail "tree: $outputs outputs for $tree_files files"
  rm -rf "$work/tree"
  growth=$(awk "BEGIN{printf \"%.2f\", ($tree_kb - $small_kb) / ($tree_files - $small_files)}")
  echo "tree: $small_files files: peak RSS $((small_kb / 1024)) MB (${small_seconds} s);" \
    "$tree_files files: peak RSS $((tree_kb / 1024)) MB (${tree_seconds} s);" \
    "$growth kB per file (bound $file_kb kB), at most 64 descriptors"
  if awk "BEGIN{exit !($growth > $file_kb)}"; then
    fail "tree: memory grows by $growth kB per file"
  fi

  cmake -S . -B build-bounds-asan -DCMAKE_BUILD_TYPE=Debug -DPRG2ZARVO_SANITIZE=ON \
    -DPRG2ZARVO_TESTS=OFF >/dev/null
  cmake --build build-bounds-asan -j "$jobs" --target prg2zarvo >/dev/null
  write_tree "$work/leaks" "$leak_files"
  status=0
  ASAN_OPTIONS=detect_leaks=1 build-bounds-asan/prg2zarvo -q -j 4 "$work/leaks" \
    >"$work/leaks.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -q 'Sanitizer' "$work/leaks.log"; then
    fail "leaks: status $status"
    head -n 30 "$work/leaks.log" >&2
  else
    echo "leaks: $leak_files files under ASan and LeakSanitizer, no report"
  fi
  rm -rf "$work/leaks"
fi

if [ -s "$failures" ]; then
  echo "bounds: FAILED"
  exit 1
fi
echo "bounds: all within bounds"
