#!/usr/bin/env bash
# Whether two builds of prg2zarvo behave the same: each converts the same
# inputs, and every byte they write is compared. For changes that must not
# change behaviour (a restructuring, a faster path).
#
#   bench/same_outputs.sh OLD_BINARY NEW_BINARY [--size 250M] [--files 1000]
#
# Compared: the interactive run's output for the example application and for
# generated files of --size bytes of both profiles (real and adversarial);
# the batch front end over a generated tree of --files files of the
# adversarial profile: the outputs, standard error (diagnostics and
# summary), the JSON and SARIF reports, the --diff text and the review site.
# Needs gen_prg (built in build-bench, as the other scripts build it).
set -euo pipefail
source "$(dirname "$0")/common.sh"

[[ $# -ge 2 ]] || { echo "usage: $0 OLD NEW [--size 250M] [--files 1000]" >&2; exit 2; }
old=$(readlink -f "$1")
new=$(readlink -f "$2")
shift 2
size=250M
files=1000
while [[ $# -gt 0 ]]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    *) echo "usage: $0 OLD NEW [--size 250M] [--files 1000]" >&2; exit 2 ;;
  esac
done
build_release
root=$(pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/prg2zarvo-same.XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
"$GEN" --size "$size" --seed 7 --output "$work/big.prg"
"$GEN" --size "$size" --seed 7 --profile adversarial --output "$work/keys.prg"
"$GEN" --tree "$work/tree" --files "$files" --size 64K --seed 3 --profile adversarial

differ=0
check() {  # what, old path, new path
  if diff -r -q "$2" "$3" >/dev/null; then
    echo "same: $1"
  else
    echo "DIFFERENT: $1"
    diff -r -q "$2" "$3" | head -n 5 || true
    differ=1
  fi
}

for side in old new; do
  bin=${!side}
  dir=$work/$side
  mkdir -p "$dir/app" "$dir/big"
  cp "$root"/examples/inventry/*.prg "$dir/app/"
  cp "$work/big.prg" "$work/keys.prg" "$dir/big/"
  for name in "$dir"/app/*.prg "$dir/big/big.prg" "$dir/big/keys.prg"; do
    printf '%s\n' "${name%.prg}" | "$bin" >/dev/null 2>&1 || true
  done
  rm "$dir/big/big.prg" "$dir/big/keys.prg"
  # The batch front end writes the paths it was given into everything it
  # prints (the SARIF report links the review site by its path), so each
  # side runs from its own copy under the same name and writes its reports
  # under the same name, moved to its side after.
  rm -rf "$work/run" "$work/reports"
  cp -r "$work/tree" "$work/run"
  mkdir "$work/reports"
  (cd "$work" && "$bin" -j 4 --report "$work/reports/report.json" --report "$work/reports/report.sarif" \
      --html "$work/reports/site" run >"$dir/stdout" 2>"$dir/stderr") || true
  mv "$work/reports"/* "$dir/"
  (cd "$work" && "$bin" -j 4 -n --diff run >"$dir/diff" 2>/dev/null) || true
  find "$work/run" -name '*.prg' -delete
  mv "$work/run" "$dir/outputs"
done
check "interactive run, example application" "$work/old/app" "$work/new/app"
check "interactive run, $size files (both profiles)" "$work/old/big" "$work/new/big"
check "batch outputs" "$work/old/outputs" "$work/new/outputs"
check "batch standard output and error" <(cat "$work/old/stdout" "$work/old/stderr") <(cat "$work/new/stdout" "$work/new/stderr")
check "JSON report" "$work/old/report.json" "$work/new/report.json"
check "SARIF report" "$work/old/report.sarif" "$work/new/report.sarif"
check "diff" "$work/old/diff" "$work/new/diff"
check "review site" "$work/old/site" "$work/new/site"
exit $differ
