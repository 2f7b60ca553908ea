#!/usr/bin/env bash
# Neovim's built-in LSP client, headless, against prg2zarvo --lsp on a small
# tree of our own (see neovim_client.lua for what it checks).
#
# usage: neovim_test.sh PRG2ZARVO_BINARY
# Exits 77 (skipped) when nvim is missing, unless PRG2ZARVO_REQUIRE_TOOLS
# is set, which makes a missing nvim a failure.
set -euo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v nvim >/dev/null; then
  if [ -n "${PRG2ZARVO_REQUIRE_TOOLS:-}" ]; then
    echo "neovim_test: nvim is missing (tools/install-dependencies test installs it)" >&2
    exit 1
  fi
  echo "neovim_test: skipped: nvim is not installed (tools/install-dependencies test)" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/app"
# A git folder marks the tree's top: no prg2zarvo.toml above it is read.
mkdir "$work/tree/.git"
printf 'SELECT 1\r\nuse CUSTOMER\r\nskip\r\ngo top\r\nskip\r\nsele 2\r\nskip\r\n' \
  >"$work/tree/app/MAIN.prg"
(cd "$work/tree" && "$binary" -q --report="$work/convert.json" app) 2>"$work/convert.log" || {
  cat "$work/convert.log" >&2
  exit 1
}
# A project of its own below the tree, its outputs under its output-dir.
mkdir -p "$work/tree/lib/code"
printf 'output-dir = "out"\n' >"$work/tree/lib/prg2zarvo.toml"
printf 'use ORDERS\nskip\nsele 3\n' >"$work/tree/lib/code/LIB.prg"
(cd "$work/tree/lib" && "$binary" -q code) 2>"$work/convert.log" || {
  cat "$work/convert.log" >&2
  exit 1
}

status=0
PRG2ZARVO_TREE="$work/tree" PRG2ZARVO_BINARY="$binary" PRG2ZARVO_RESULT="$work/result" \
  PRG2ZARVO_REPORT="$work/convert.json" \
  HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" \
  timeout 120 nvim --headless --clean -n -c "luafile $here/neovim_client.lua" \
  </dev/null >"$work/nvim.out" 2>&1 || status=$?
result=$(cat "$work/result" 2>/dev/null || echo "no result (nvim exit $status)")
if [ "$result" != ok ]; then
  echo "neovim_test: $result" >&2
  cat "$work/nvim.out" >&2
  exit 1
fi
# The merged output on disk: the warning line deleted in the editor stays
# deleted, and the source's fix came in, its warning line as the program
# writes it for that line alone.
(cd "$work/tree" && printf 'SELECT 2\r\n' | "$binary" -qq -) >"$work/warning"
{
  printf 'use CUSTOMER\r\nskip\r\ngo top\r\nskip\r\n'
  cat "$work/warning"
  printf 'skip\r\n'
} >"$work/expected"
if ! cmp -s "$work/expected" "$work/tree/app/MAIN.pgm"; then
  echo "neovim_test: the output reads:" >&2
  cat -A "$work/tree/app/MAIN.pgm" >&2
  exit 1
fi
echo "neovim_test: ok"
