# Sourced by the scripts that check runs from outside (kill_safety.sh,
# concurrent_runs.sh, bounds.sh), from the repository's root, with $jobs set: the binary
# they run, a scratch folder removed on exit, and fail, which records a
# failure also from a subshell.

# BINARY=PATH runs another build instead of the Release build in build-bounds.
if [ -n "${BINARY:-}" ]; then
  binary=$(readlink -f "$BINARY")
else
  cmake -S . -B build-bounds -DCMAKE_BUILD_TYPE=Release -DPRG2ZARVO_TESTS=OFF >/dev/null
  cmake --build build-bounds -j "$jobs" --target prg2zarvo >/dev/null
  binary=$PWD/build-bounds/prg2zarvo
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=$work/failures
: >"$failures"

fail() {
  echo "FAIL: $*" | tee -a "$failures" >&2
}
