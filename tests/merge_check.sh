#!/usr/bin/env bash
# Checks that a built or installed prg2zarvo merges a hand edit, as a person
# finishing a migration meets it: a tree converted, one output edited by
# hand, its source changed elsewhere, the tree converted again. The run must
# report the output "merged", exit 0, and write both the edit and the new
# conversion, keeping the edited bytes beside it as a copy. Whether the
# program finds libgit2 (loaded at run time on POSIX, linked in on Windows)
# shows only here, on the program as people get it.
#
# usage: tests/merge_check.sh WORK_DIR PROGRAM [ARGUMENT...]
#   e.g. tests/merge_check.sh /tmp/m /usr/bin/prg2zarvo
#        tests/merge_check.sh /tmp/m wine64 build-windows/prg2zarvo.exe
set -euo pipefail
work=$1
shift
program=("$@")
# The program's path holds whatever the working directory: made absolute.
for i in "${!program[@]}"; do
  [[ ${program[$i]} == */* && -e ${program[$i]} ]] && program[$i]=$(realpath "${program[$i]}")
done

rm -rf "$work"
mkdir -p "$work/app"
cd "$work"
fail() { echo "merge check: $*" >&2; exit 1; }

printf 'USE stock\r\nZAP\r\n? "one"\r\n? "two"\r\n? "three"\r\n? "four"\r\n' >app/MAIN.prg
"${program[@]}" app 2>first.err || fail "the first conversion failed: $(cat first.err)"
[ -f app/MAIN.pgm ] || fail "the first conversion wrote no app/MAIN.pgm"

# A person finishes the warning line, the second (the ZAP's); the old
# application changes its last line.
sed -i '2s/^\*!!! .*\r$/* ZAP handled by hand\r/' app/MAIN.pgm
grep -q 'handled by hand' app/MAIN.pgm || fail "the hand edit did not take"
cp app/MAIN.pgm edited.pgm
sed -i 's/"four"/"four, changed"/' app/MAIN.prg

status=0
"${program[@]}" app 2>second.err || status=$?
[ "$status" -eq 0 ] || fail "the second conversion exited $status: $(cat second.err)"
grep -q '\[merged\]' second.err || fail "the second conversion did not merge: $(cat second.err)"
expected=$(printf 'USE stock\r\n* ZAP handled by hand\r\n? "one"\r\n? "two"\r\n? "three"\r\n? "four, changed"\r\n')
[ "$(cat app/MAIN.pgm)" = "$expected" ] || fail "the merged output is not the edit and the change: $(od -c app/MAIN.pgm)"
cmp -s app/MAIN.pgm.~1~ edited.pgm || fail "the edited bytes were not kept as app/MAIN.pgm.~1~"
echo "merge check: the hand edit and the new conversion merged"
