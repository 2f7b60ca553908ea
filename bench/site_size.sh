#!/usr/bin/env bash
# The review site at the size of an application: how large it is against
# the sources, and how long headless Chromium takes to load and render its
# index and its largest rule page.
#
#   bench/site_size.sh [--files 1000] [--size 1M] [--large-files 2500]
#                      [--large-size 16K] [--modules 12] [--runs 5] [--keep DIR]
#
# Two generated trees: the benchmark tree (gen_prg --tree, --files files of
# about --size each) and a larger application (--large-files files of about
# --large-size, in --modules module folders). Each is converted with --html;
# the site's bytes are compared with the sources' bytes (target: at most 3).
# The pages of the larger tree are then loaded and rendered by headless
# Chromium (PRG2ZARVO_CHROMIUM, or chromium on PATH), a screenshot of a
# 1300x1100 window each, side by side with the same for an empty page: the
# difference of the medians is what the page itself costs (target: well under
# two seconds). --keep DIR leaves the trees and sites in DIR.
set -euo pipefail
source "$(dirname "$0")/common.sh"

files=1000
size=1M
large_files=2500
large_size=16K
modules=12
runs=5
keep=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --files) files=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --large-files) large_files=$2; shift 2 ;;
    --large-size) large_size=$2; shift 2 ;;
    --modules) modules=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: $0 [--files N] [--size BYTES] [--large-files N] [--large-size BYTES]" \
         "[--modules M] [--runs N] [--keep DIR]" >&2; exit 2 ;;
  esac
done

chromium=${PRG2ZARVO_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[[ -n $chromium ]] || { echo "site_size.sh: no chromium (set PRG2ZARVO_CHROMIUM)" >&2; exit 1; }

build_release
if [[ -n $keep ]]; then
  mkdir -p "$keep"
  WORK=$(cd "$keep" && pwd)
else
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
fi
TIMES_DIR=$WORK/times
mkdir -p "$TIMES_DIR"

bytes_of() { find "$1" -type f -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }'; }

# site NAME GEN_ARGS...: generates tree NAME, writes its site, prints the ratio.
site() {
  local name=$1
  shift
  rm -rf "${WORK:?}/$name"
  mkdir -p "$WORK/$name"
  "$GEN" --tree "$WORK/$name/src" "$@"
  (cd "$WORK/$name" && "$BIN" -qq -o out --html site src)
  local source site
  source=$(bytes_of "$WORK/$name/src")
  site=$(bytes_of "$WORK/$name/site")
  printf '%-28s sources %6.1f MB  site %7.1f MB  site/sources %s (target <= 3)\n' "$name" \
    "$(awk -v b="$source" 'BEGIN { print b / 1e6 }')" "$(awk -v b="$site" 'BEGIN { print b / 1e6 }')" \
    "$(ratio "$site" "$source")"
}

echo "site size (bytes of every page against the bytes of the sources):"
site "tree-$files" --files "$files" --size "$size"
site "tree-$large_files" --files "$large_files" --size "$large_size" --modules "$modules"

mkdir -p "$WORK/profile"
printf '<!DOCTYPE html><title>empty</title>\n' >"$WORK/empty.html"
sandbox=()
[[ $(id -u) -eq 0 ]] && sandbox=(--no-sandbox)
render() {
  local label=$1 page=$2
  timed "$label" "$chromium" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --disable-dev-shm-usage "${sandbox[@]}" \
    --user-data-dir="$WORK/profile" --hide-scrollbars --window-size=1300,1100 \
    --screenshot="$WORK/shot.png" "file://$page" >/dev/null 2>&1
}

large_site=$WORK/tree-$large_files/site
rule_page=$(ls -S "$large_site"/rule-*.html | head -n 1)
for ((i = 0; i < runs; i++)); do
  render empty "$WORK/empty.html"
  render index "$large_site/index.html"
  render rule "$rule_page"
done
empty=$(median "$TIMES_DIR/empty")
echo "headless Chromium, load and render, median of $runs (an empty page: $(printf '%.0f' "$(awk -v e="$empty" 'BEGIN { print e * 1000 }')") ms, taken off):"
for label in index rule; do
  page=$large_site/index.html
  [[ $label == rule ]] && page=$rule_page
  printf '  %-34s %7.1f KB  %5.0f ms (target well under 2000)\n' "$(basename "$page")" \
    "$(awk -v b="$(stat -c %s "$page")" 'BEGIN { print b / 1e3 }')" \
    "$(awk -v t="$(median "$TIMES_DIR/$label")" -v e="$empty" 'BEGIN { print (t - e) * 1000 }')"
done
