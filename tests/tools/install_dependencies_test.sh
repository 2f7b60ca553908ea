#!/usr/bin/env bash
# tools/install-dependencies against stand-ins for apt-get, dpkg-query, sudo
# and id on a PATH of their own: what it installs, how, and what it does
# when there is nothing to install or no apt-get at all.
#
# usage: tests/tools/install_dependencies_test.sh
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/install-dependencies"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The real tools the script uses, and the stand-ins, each logging its call.
mkdir "$work/bin" "$work/bare"
for tool in bash grep sed env tee basename cat; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
  ln -s "$(command -v "$tool")" "$work/bare/$tool"
done
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $* [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}]" >>"$LOG"
STUB
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/bash
package=${!#}
[[ " $INSTALLED " == *" $package "* ]] && echo "install ok installed"
exit 0
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/bash
echo "sudo" >>"$LOG"
exec "$@"
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/bash
echo "${FAKE_UID:-0}"
STUB
chmod +x "$work/bin/"{apt-get,dpkg-query,sudo,id}
ln -s "$work/bin/id" "$work/bare/id"

build="cmake g++ make pkg-config libtomlplusplus-dev libgit2-dev libgtest-dev libgmock-dev nlohmann-json3-dev"
run() {  # PATH INSTALLED FAKE_UID ARGUMENT...
  local path=$1 installed=$2 uid=$3
  shift 3
  : >"$work/log"
  status=0
  PATH=$path INSTALLED=$installed FAKE_UID=$uid LOG="$work/log" \
    "$work/bin/bash" "$script" "$@" >"$work/out" 2>"$work/err" || status=$?
}

# All there: nothing printed, apt-get not even updated.
run "$work/bin" "$build" 0 build
[ "$status" -eq 0 ] || fail "all present: exit $status"
[ ! -s "$work/log" ] || fail "all present: called $(cat "$work/log")"
[ ! -s "$work/out" ] || fail "all present: printed $(cat "$work/out")"

# Two missing, as root: named with their purpose, then installed alone
# after an update, non-interactively and without sudo.
run "$work/bin" "cmake g++ make pkg-config libgit2-dev libgtest-dev nlohmann-json3-dev" 0 build
[ "$status" -eq 0 ] || fail "two missing: exit $status"
grep -q '^  libtomlplusplus-dev .*build: toml++' "$work/out" || fail "two missing: $(cat "$work/out")"
grep -q '^  libgmock-dev ' "$work/out" || fail "two missing: $(cat "$work/out")"
expected="apt-get update -qq [DEBIAN_FRONTEND=noninteractive]
apt-get install -y -qq --no-install-recommends libtomlplusplus-dev libgmock-dev [DEBIAN_FRONTEND=noninteractive]"
[ "$(cat "$work/log")" = "$expected" ] || fail "two missing, as root: $(cat "$work/log")"

# Not root: the same through sudo.
run "$work/bin" "${build/cmake /}" 1000 build
grep -q '^sudo$' "$work/log" || fail "not root: no sudo in $(cat "$work/log")"
grep -q 'install .* cmake \[' "$work/log" || fail "not root: $(cat "$work/log")"

# A package a command stands for: npm is not installed while an npm runs.
ln -s "$work/bin/id" "$work/bin/npm"
run "$work/bin" "$build clang-14 libclang-rt-14-dev nodejs mmdebstrap lintian" 0 build ci
[ ! -s "$work/log" ] || fail "npm on PATH: called $(cat "$work/log")"
rm "$work/bin/npm"
run "$work/bin" "$build clang-14 libclang-rt-14-dev nodejs mmdebstrap lintian" 0 build ci
grep -q 'install .* npm \[' "$work/log" || fail "no npm: $(cat "$work/log")"

# No apt-get: every package of the purposes, by name and purpose, and exit 1.
run "$work/bare" "" 0 build test
[ "$status" -eq 1 ] || fail "no apt-get: exit $status"
for package in $build python3 python3-jsonschema patch git chromium; do
  grep -q "^  $package .*\(build\|test\): " "$work/err" || fail "no apt-get: $package not named"
done

# A purpose it does not know, or none: usage, exit 2, nothing installed.
for arguments in "" "bogus" "build bogus"; do
  run "$work/bin" "" 0 $arguments
  [ "$status" -eq 2 ] && [ ! -s "$work/log" ] || fail "usage '$arguments': exit $status"
done

[ "$failures" -eq 0 ] && echo "install-dependencies: all cases pass"
exit $((failures > 0))
