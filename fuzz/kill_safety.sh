#!/usr/bin/env bash
# Crash safety of the batch front end over a tree of files (Release build,
# build dir build-bounds). A run is stopped by SIGKILL at random points, again
# and again; after every kill each output in the tree must be a complete
# conversion (of the sources as they are now, or of the previous sources it
# replaces), so must every base kept in the state folders (the text an output
# was generated as), no file named like an output may be anything else, and
# a run after the last kill must finish the job with exit status 0 and
# remove every temporary file the killed run left.
#
# A round over outputs finished by hand (a line added at the end of each)
# whose sources then change in their first line stops merging runs the same
# way: each output must be the edit or the complete merge, each base old or
# new, each copy kept of an edit (NAME.~N~) equal to the edit (or to the
# merge, when the kill came between the output's rename and its base's: the
# next run merges once more, to the same text, and keeps what it replaces),
# and the next run must finish the merge.
#
# A last round stops runs by SIGTERM, SIGINT or SIGHUP instead, which a run
# can act on: besides complete outputs, no temporary file may be left, and
# the manifest must record every output the run put in place, so that once
# every source changes again a run without --force replaces every output
# (an output put in place and not recorded would be refused as changed by
# hand).
#
#   fuzz/kill_safety.sh
#   FILES=500 KILLS=40 fuzz/kill_safety.sh
#   BINARY=/path/to/prg2zarvo fuzz/kill_safety.sh
set -euo pipefail
cd "$(dirname "$0")/.."

files=${FILES:-300}
kills=${KILLS:-25}
jobs=${JOBS:-6}
seed=${SEED:-$$}
RANDOM=$seed

. fuzz/batch_checks.sh

# write_tree DIR VERSION: FILES program files in nested directories, some of
# them large enough that a kill lands in the middle of a file, with upper- and
# lower-case extensions. VERSION changes every output.
write_tree() {
  local dir=$1 version=$2 i sub lines
  for ((i = 0; i < files; i++)); do
    sub=$dir/d$((i % 7))/e$((i % 3))
    mkdir -p "$sub"
    lines=$((i % 10 == 0 ? 20000 : 40))
    {
      printf '* version %s of file %d\r\n' "$version" "$i"
      for ((k = 0; k < lines; k += 8)); do
        printf 'DO WHILE .NOT. eof()\r\n   USE cust%d\r\n   @ 1,1 GET x PICTURE "999.99"\r\n' "$i"
        printf '   SET COLOR TO W/B\r\n   SELECT 2\r\n   USE\r\n   x = SPACE(%d)\r\nENDDO\r\n' "$k"
      done
    } >"$sub/F$i.$([ $((i % 2)) -eq 0 ] && echo prg || echo PRG)"
  done
}

# expected_outputs TREE DEST: converts a copy of TREE in one uninterrupted
# run and keeps its outputs under DEST, at the same relative paths.
expected_outputs() {
  local tree=$1 dest=$2
  rm -rf "$dest"
  cp -r "$tree" "$dest"
  "$binary" -q -j 4 "$dest" >/dev/null 2>&1 || fail "uninterrupted run of $tree failed"
  find "$dest" \( -name '*.prg' -o -name '*.PRG' -o -name 'manifest' -o -name 'lock' \) -delete
}

# check_outputs TREE ALLOWED...: every file named like an output in TREE, and
# every base in its state folders, equals the same file under one of the
# ALLOWED trees. Prints how many outputs (bases aside) are present and how
# many of them equal those of the first tree.
check_outputs() {
  local tree=$1
  shift
  local present=0 newest=0 path relative ok new allowed
  while IFS= read -r -d '' path; do
    relative=${path#"$tree"/}
    ok=0
    new=0
    for allowed in "$@"; do
      if cmp -s "$path" "$allowed/$relative"; then
        ok=1
        [ "$allowed" = "$1" ] && new=1
        break
      fi
    done
    case $relative in
      */.prg2zarvo/bases/* | .prg2zarvo/bases/*)
        [ "$ok" -eq 1 ] || fail "$relative is not a complete base"
        continue
        ;;
    esac
    [ "$ok" -eq 1 ] || fail "$relative is not a complete output"
    present=$((present + 1))
    newest=$((newest + new))
  done < <(find "$tree" \( -name '*.pgm' -o -name '*.PGM' \) -print0)
  echo "$present $newest"
}

# check_kept TREE EDITED MERGED: every copy kept of an edit in TREE
# (NAME.~N~) holds the output as EDITED or MERGED has it. Prints how many
# copies there are.
check_kept() {
  local tree=$1 edited=$2 merged=$3 path relative count=0
  while IFS= read -r -d '' path; do
    relative=${path#"$tree"/}
    count=$((count + 1))
    cmp -s "$path" "$edited/${relative%.~*~}" || cmp -s "$path" "$merged/${relative%.~*~}" ||
      fail "$relative is not the edit it keeps"
  done < <(find "$tree" -name '*.~[0-9]*~' -print0)
  echo "$count"
}

# kill_round START ALLOWED...: KILLS times, sets the tree to a copy of START,
# starts the batch run on it and stops it by SIGKILL after a random delay
# within the length of a whole run, then checks that every output is one of
# ALLOWED; then runs again and checks that this run finishes the job with the
# outputs of the first ALLOWED tree.
kill_round() {
  local start=$1 expected=$2
  shift
  local tree=$work/tree i delay_ms pid counts present newest status stray=0 kept=0 finished=0
  local least=$files most=0 copies=0 left
  for ((i = 0; i < kills; i++)); do
    rm -rf "$tree"
    cp -r "$start" "$tree"
    delay_ms=$((RANDOM % (run_ms + 1)))
    "$binary" -q -j 4 "$tree" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk "BEGIN{print $delay_ms / 1000}")"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    counts=$(check_outputs "$tree" "$@")
    read -r present newest <<<"$counts"
    [ -n "${VERBOSE:-}" ] && echo "  kill after ${delay_ms} ms: $present outputs, $newest new" >&2
    [ "$newest" -lt "$least" ] && least=$newest
    [ "$newest" -gt "$most" ] && most=$newest
    stray=$((stray + $(find "$tree" -name '*prg2zarvo-tmp*' | wc -l)))
    check_kept "$tree" "$start" "$expected" >/dev/null

    status=0
    "$binary" -q -j 4 "$tree" >"$work/rerun.log" 2>&1 || status=$?
    copies=$((copies + $(check_kept "$tree" "$start" "$expected")))
    counts=$(check_outputs "$tree" "$expected")
    read -r present newest <<<"$counts"
    if [ "$status" -ne 0 ] || [ "$newest" -ne "$files" ]; then
      fail "the run after a kill at ${delay_ms} ms: status $status, $newest of $files outputs"
      head -n 5 "$work/rerun.log" >&2
    else
      finished=$((finished + 1))
    fi
    left=$(find "$tree" -name '*prg2zarvo-tmp*' | wc -l)
    [ "$left" -eq 0 ] || fail "the run after a kill at ${delay_ms} ms left $left temporary files"
    kept=$((kept + left))
  done
  echo "  $kills kills: $least to $most new outputs after a kill, every output complete;" \
    "$stray temporary files left by the kills ($kept of them still there after the next run);" \
    "$finished of $kills runs after a kill finished the job ($copies copies of edits kept" \
    "after them, each the edit or its merge)"
}

echo "kill safety: $files files, $kills kills per round, seed $seed"
write_tree "$work/a" A
expected_outputs "$work/a" "$work/expected-a"
begin=$(date +%s%N)
cp -r "$work/a" "$work/timing"
"$binary" -q -j 4 "$work/timing" >/dev/null 2>&1
run_ms=$((($(date +%s%N) - begin) / 1000000))
echo "  an uninterrupted run takes ${run_ms} ms"

echo "round 1: first conversion of the tree"
kill_round "$work/a" "$work/expected-a"

# Round 2: every source changed over a tree converted before, so that each
# output is being replaced.
write_tree "$work/b" B
expected_outputs "$work/b" "$work/expected-b"
find "$work/b" \( -name '*.prg' -o -name '*.PRG' \) -printf '%P\0' |
  while IFS= read -r -d '' relative; do cp "$work/b/$relative" "$work/timing/$relative"; done
echo "round 2: conversion of changed sources over the previous outputs"
kill_round "$work/timing" "$work/expected-b" "$work/expected-a"

# signal_round START ALLOWED...: as kill_round, with a signal a run acts on
# at each stop, then checks that the run left no temporary file and that its
# manifest is consistent with the outputs: every source is changed once more
# and a run without --force must replace every output.
signal_round() {
  local start=$1
  shift
  local tree=$work/tree i delay_ms pid counts present newest status signal
  local stray=0 finished=0 least=$files most=0 left
  local -a signals=(TERM INT HUP)
  for ((i = 0; i < kills; i++)); do
    rm -rf "$tree"
    cp -r "$start" "$tree"
    signal=${signals[$((RANDOM % 3))]}
    delay_ms=$((RANDOM % (run_ms + 1)))
    "$binary" -q -j 4 "$tree" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk "BEGIN{print $delay_ms / 1000}")"
    kill -"$signal" "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    counts=$(check_outputs "$tree" "$@")
    read -r present newest <<<"$counts"
    [ -n "${VERBOSE:-}" ] && echo "  SIG$signal after ${delay_ms} ms: $present outputs, $newest new" >&2
    [ "$newest" -lt "$least" ] && least=$newest
    [ "$newest" -gt "$most" ] && most=$newest
    left=$(find "$tree" -name '*prg2zarvo-tmp*' | wc -l)
    [ "$left" -eq 0 ] || fail "SIG$signal after ${delay_ms} ms left $left temporary files"
    stray=$((stray + left))

    find "$work/c" \( -name '*.prg' -o -name '*.PRG' \) -printf '%P\0' |
      while IFS= read -r -d '' relative; do cp "$work/c/$relative" "$tree/$relative"; done
    status=0
    "$binary" -q -j 4 "$tree" >"$work/rerun.log" 2>&1 || status=$?
    counts=$(check_outputs "$tree" "$work/expected-c")
    read -r present newest <<<"$counts"
    if [ "$status" -ne 0 ] || [ "$newest" -ne "$files" ]; then
      fail "changed sources after SIG$signal at ${delay_ms} ms: status $status, $newest of" \
        "$files outputs replaced"
      head -n 5 "$work/rerun.log" >&2
    else
      finished=$((finished + 1))
    fi
  done
  echo "  $kills signals: $least to $most new outputs after a signal, every output complete;" \
    "$stray temporary files left; $finished of $kills runs over changed sources replaced every" \
    "output without --force"
}

write_tree "$work/c" C
expected_outputs "$work/c" "$work/expected-c"
echo "round 3: SIGTERM, SIGINT or SIGHUP during the conversion of changed sources"
signal_round "$work/timing" "$work/expected-b" "$work/expected-a"

# Round 4: the outputs of tree A finished by hand, a line added at the end
# of each; then every source changed in its first line, far from the edit,
# so that each output is merged.
rm -rf "$work/edited"
cp -r "$work/a" "$work/edited"
"$binary" -q -j 4 "$work/edited" >/dev/null 2>&1 || fail "conversion of the tree to edit failed"
find "$work/edited" \( -name '*.pgm' -o -name '*.PGM' \) -not -path '*/.prg2zarvo/*' -print0 |
  while IFS= read -r -d '' path; do printf '* finished by hand\r\n' >>"$path"; done
find "$work/b" \( -name '*.prg' -o -name '*.PRG' \) -printf '%P\0' |
  while IFS= read -r -d '' relative; do cp "$work/b/$relative" "$work/edited/$relative"; done
# The kills fall within the length of a whole merging run.
begin=$(date +%s%N)
expected_outputs "$work/edited" "$work/expected-merged"
run_ms=$((($(date +%s%N) - begin) / 1000000))
echo "  an uninterrupted merging run (and a copy of the tree) takes ${run_ms} ms"
# The merge keeps the edit and takes the new first line.
path=$(find "$work/expected-merged" -name 'F1.PGM' -not -path '*/.prg2zarvo/*')
head -c 40 "$path" | grep -q 'version B' || fail "F1.PGM did not take the new first line"
tail -n 1 "$path" | grep -q 'finished by hand' || fail "F1.PGM lost its edit"
echo "round 4: SIGKILL while outputs edited by hand are merged with new conversions"
kill_round "$work/edited" "$work/expected-merged" "$work/edited"

if [ -s "$failures" ]; then
  echo "kill safety: FAILED (seed $seed)"
  exit 1
fi
echo "kill safety: passed"
