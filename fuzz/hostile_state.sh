#!/usr/bin/env bash
# What a batch run reads from a state folder is data (Release build, build
# dir build-bounds). Round after round, a manifest (in the state folder or
# at the older place beside the outputs) and the bases folder are planted
# with hostile contents: names that lead out of the output directory
# ("../", absolute paths, the state folder's own files, a source), names
# holding NUL or a backslash, long names, unknown versions, damaged
# headers, a manifest over its size limit, conflict records of names never
# recorded, links, FIFOs and directories in the bases. Then a run converts
# the tree, some rounds after a source changed, some with --force, some
# dry. After every run:
#   - it ended by itself, within its time, with exit status 0, 1 or 2;
#   - every file outside the output directory is as it was, and so is every
#     source in it (but the one the round changed);
#   - the hand edit of the output A.pgm is in A.pgm or in a copy kept of it
#     (A.pgm.~N~), with its mode (0600);
#   - no file outside the output directory was made.
#
#   fuzz/hostile_state.sh
#   ROUNDS=500 SEED=7 fuzz/hostile_state.sh
#   BINARY=/path/to/prg2zarvo fuzz/hostile_state.sh
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${ROUNDS:-150}
jobs=${JOBS:-6}
seed=${SEED:-$$}
RANDOM=$seed

. fuzz/batch_checks.sh

# An instrumented build's report ends the run with a status of its own.
export ASAN_OPTIONS=${ASAN_OPTIONS:-exitcode=86}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:exitcode=86}

root=$work/r
app=$root/proj/app
mkdir -p "$root/outside" "$app/sub"
echo precious >"$root/outside/precious"
echo precious >"$root/proj/important.txt"
echo precious >"$root/important.txt"
printf 'ZAP\r\n? "a"\r\n' >"$app/A.prg"
printf 'PACK\r\nUSE\r\n' >"$app/B.prg"
printf 'SELECT 2\r\n' >"$app/sub/C.prg"
( cd "$root" && "$binary" -qq proj/app ) || fail "the first run failed"
edit='* finished by hand: swordfish'
printf '%s\r\n' "$edit" >>"$app/A.pgm"
chmod 600 "$app/A.pgm"

# The files outside the output directory, and the sources inside it, with
# their hashes.
snapshot() {
  (
    cd "$root"
    find . -path ./proj/app -prune -o -type f -print | LC_ALL=C sort | xargs -r sha256sum
    find proj/app -path '*/.prg2zarvo' -prune -o -type f -iname '*.prg' -print | LC_ALL=C sort |
      xargs -r sha256sum
    find . -path ./proj/app -prune -o -print | LC_ALL=C sort
  )
}

long=$(printf 'n%.0s' $(seq 1 300))
# The record names planted, some of them leading out, and what bases are.
names=(
  "../../../important.txt" "../../important.txt" "../important.txt" "../../outside/precious"
  "../../../outside/precious" "$root/outside/precious" "/etc/passwd" ".." "." "A.prg"
  "sub/C.prg" "sub/../A.prg" ".prg2zarvo/manifest" ".prg2zarvo/lock" "../app/A.prg"
  "..\\\\..\\\\important.txt" "A.pgm/" "$long.pgm" "$long/$long/x" "A.pgm" "B.pgm" "GONE.pgm"
  "\\\\n..\\\\n" "con" "NUL.pgm"
)
headers=(
  "# prg2zarvo manifest 1: content hashes of the outputs written here"
  "# prg2zarvo manifest 1: content hashes of the outputs written here"
  "# prg2zarvo manifest 1: content hashes of the outputs written here"
  "# prg2zarvo manifest 2: content hashes of the outputs written here"
  "# prg2zarvo manifest 99999999999999999999999999999: \033]0;pwned\a"
  "not a manifest"
  ""
)

# plant_manifest FILE: a header and a few records, some hostile.
plant_manifest() {
  local file=$1 k n hash
  mkdir -p "$(dirname "$file")"
  {
    printf '%b\n' "${headers[$((RANDOM % ${#headers[@]}))]}"
    n=$((RANDOM % 8))
    for ((k = 0; k < n; k++)); do
      hash=$(printf '%016x' $((RANDOM * RANDOM)))
      case $((RANDOM % 6)) in
        0) printf 'conflict  %s\n' "${names[$((RANDOM % ${#names[@]}))]}" ;;
        1) printf 'xxh64:%s  A\0B.pgm\n' "$hash" ;;
        2) printf 'xxh64:%s\n' "$hash" ;;
        *) printf 'xxh64:%s  %s\n' "$hash" "${names[$((RANDOM % ${#names[@]}))]}" ;;
      esac
    done
  } >"$file"
  # Now and then over the size limit.
  if [ $((RANDOM % 15)) -eq 0 ]; then truncate -s $(((64 << 20) + 1)) "$file"; fi
}

# plant_bases: files, links, FIFOs and folders in the bases folder, named as
# outputs and sources are.
plant_bases() {
  local bases=$app/.prg2zarvo/bases name
  mkdir -p "$bases"
  for name in A.pgm B.pgm GONE.pgm A.prg; do
    [ $((RANDOM % 3)) -eq 0 ] || continue
    rm -rf "${bases:?}/$name"
    case $((RANDOM % 5)) in
      0) ln -s ../../../../outside/precious "$bases/$name" ;;
      1) mkfifo "$bases/$name" ;;
      2) mkdir -p "$bases/$name/deeper" ;;
      3) printf '<<<<<<< edited\r\n=======\r\n>>>>>>> base\r\n' >"$bases/$name" ;;
      *) printf 'ZAP\r\n' >"$bases/$name" ;;
    esac
  done
}

# has_edit: the hand edit stands in A.pgm or a copy kept of it, 0600.
has_edit() {
  local file
  for file in "$app"/A.pgm "$app"/A.pgm.~*~; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    grep -qF "$edit" "$file" || continue
    [ "$(stat -c %a "$file")" = 600 ] && return 0
  done
  return 1
}

before=$(snapshot)
for ((round = 1; round <= rounds; round++)); do
  if [ $((RANDOM % 4)) -eq 0 ]; then
    rm -f "$app/.prg2zarvo/manifest"
    plant_manifest "$app/.prg2zarvo-manifest"
  else
    rm -f "$app/.prg2zarvo-manifest"
    rm -rf "$app/.prg2zarvo/manifest"
    plant_manifest "$app/.prg2zarvo/manifest"
  fi
  plant_bases
  options=(-qq)
  case $((RANDOM % 6)) in
    0) options+=(--force) ;;
    1) options+=(--dry-run) ;;
    2) options+=(--status) ;;
    3) options+=(-j 1 --report "$work/r.json") ;;
  esac
  changed=
  if [ $((RANDOM % 2)) -eq 0 ]; then
    changed=B.prg
    printf 'PACK\r\nUSE\r\n* round %d\r\n' "$round" >"$app/B.prg"
  fi
  status=0
  ( cd "$root" && timeout 60 "$binary" "${options[@]}" proj/app >/dev/null 2>"$work/err" ) ||
    status=$?
  if [ "$status" -gt 2 ]; then
    fail "round $round (seed $seed, ${options[*]}): exit status $status: $(head -c 600 "$work/err")"
  fi
  after=$(snapshot)
  if [ -n "$changed" ]; then
    # The one source the round changed is the one difference allowed.
    before=$(grep -v " proj/app/$changed\$" <<<"$before" || true)
    after_kept=$(grep -v " proj/app/$changed\$" <<<"$after" || true)
  else
    after_kept=$after
  fi
  if [ "$before" != "$after_kept" ]; then
    fail "round $round (seed $seed, ${options[*]}): files outside the output directory changed:
$(diff <(echo "$before") <(echo "$after_kept") | head -20)"
  fi
  has_edit || fail "round $round (seed $seed, ${options[*]}): the hand edit of A.pgm is lost"
  before=$after
  [ -s "$failures" ] && break
done

if [ -s "$failures" ]; then
  echo "hostile_state: $(wc -l <"$failures") failure(s) (seed $seed)" >&2
  exit 1
fi
echo "hostile_state: $rounds rounds of hostile state, nothing outside changed, no edit lost (seed $seed)"
