#!/usr/bin/env bash
# Runs prg2zarvo.exe under Wine beside the Linux build on the same inputs
# and requires the same bytes from both: the example application converted
# interactively, and the batch front end over a tree of CR LF and LF files
# with blanks and non-ASCII letters in their names (outputs, standard
# output, diagnostics, JSON and SARIF reports, --diff and the review site,
# each side's own folder written as ROOT).
#
# usage: tests/windows/end_to_end.sh LINUX_BINARY WINDOWS_EXE WORK_DIR
set -euo pipefail
linux=$(realpath "$1")
exe=$(realpath "$2")
work=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
export WINEPREFIX="${WINEPREFIX:-$(dirname "$exe")/wine-prefix}" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
failures=0
check() {  # NAME FILE-A FILE-B
  if cmp -s "$2" "$3"; then
    echo "same: $1"
  else
    echo "DIFFERENT: $1"
    diff <(od -c "$2") <(od -c "$3") | head -20 || true
    failures=$((failures + 1))
  fi
}

# The tree both sides convert.
make_tree() {
  local root=$1
  mkdir -p "$root/app/with blank" "$root/app/relatórios" "$root/app/UPPER"
  cp "$source_dir"/examples/inventry/*.prg "$root/app/"
  printf 'USE clientes\r\nSELECT 2\r\n@ 1,1 SAY "Ação" PICTURE "@!"\r\nZAP\r\n' >"$root/app/with blank/Crlf File.prg"
  printf 'USE estoque\nSET COLOR TO W/B\nPACK\n' >"$root/app/relatórios/Relatório.prg"
  printf 'SELE 2\r\nREST SCRE\r\nSET SAFETY OFF\r\n' >"$root/app/UPPER/MAIN.PRG"
  printf 'x = 1\n\n    y = 2\n' >"$root/app/Übersicht.prg"
}

# Runs one side: "linux" or "windows", then the arguments.
run_side() {
  local side=$1
  shift
  if [ "$side" = linux ]; then
    "$linux" "$@"
  else
    "$wine" "$exe" "$@"
  fi
}

# Replaces the side's own folder in FILE by ROOT, in the forms the reports
# write it (a path, a file URI).
without_root() {
  local file=$1 root=$2
  local windows_root="Z:${root}"
  sed -e "s|file:///${windows_root}|file://ROOT|g" -e "s|file://${root}|file://ROOT|g" \
      -e "s|${windows_root}|ROOT|g" -e "s|${root}|ROOT|g" "$file" >"$file.rooted"
}

start=$(date +%s)
for side in linux windows; do
  make_tree "$work/$side"
  (
    cd "$work/$side"
    cp -r "$source_dir/examples/inventry" interactive
    printf 'interactive/MAIN\n' | run_side "$side" >interactive.out 2>interactive.err || echo "exit $?" >>interactive.err
    run_side "$side" --report=r.json --html=site app >batch.out 2>batch.err || echo "exit $?" >>batch.err
    run_side "$side" --report=r.sarif -n -q app >sarif.out 2>sarif.err || echo "exit $?" >>sarif.err
    run_side "$side" --diff -n -q app >diff.out 2>diff.err || echo "exit $?" >>diff.err
    run_side "$side" -o out --dos-line-ends -q app >out.out 2>out.err || echo "exit $?" >>out.err
  )
done

check "interactive dialogue" "$work/linux/interactive.out" "$work/windows/interactive.out"
check "interactive MAIN.pgm" "$work/linux/interactive/MAIN.pgm" "$work/windows/interactive/MAIN.pgm"
check "interactive MAIN.pgm as expected" "$source_dir/tests/golden/inventry/MAIN.pgm" \
  "$work/windows/interactive/MAIN.pgm"
for name in batch.out batch.err sarif.out sarif.err diff.out diff.err out.out out.err; do
  check "$name" "$work/linux/$name" "$work/windows/$name"
done
for report in r.json r.sarif; do
  without_root "$work/linux/$report" "$work/linux"
  without_root "$work/windows/$report" "$work/windows"
  check "$report" "$work/linux/$report.rooted" "$work/windows/$report.rooted"
done
# Every output and page, by name and bytes; the state folders hold file ids
# and times of their own side.
listing() { (cd "$1" && find . -path ./interactive -prune -o -path '*/.prg2zarvo' -prune -o -type f -print | LC_ALL=C sort); }
check "the files written" <(listing "$work/linux") <(listing "$work/windows")
while IFS= read -r file; do
  case "$file" in
    ./*.out | ./*.err | ./r.json* | ./r.sarif*) continue ;;
  esac
  check "$file" "$work/linux/$file" "$work/windows/$file"
done < <(listing "$work/linux")
for golden in "$source_dir"/tests/golden/inventry/*.pgm; do
  check "app/$(basename "$golden") as expected" "$golden" "$work/windows/app/$(basename "$golden")"
done

echo "end-to-end under Wine: $failures difference(s), $(($(date +%s) - start)) s"
[ "$failures" -eq 0 ]
