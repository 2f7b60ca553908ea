#!/usr/bin/env bash
# Builds Release and runs the linear-cost check (bench/linear_cost.cc):
# per-byte cost of each line made to be slow against ordinary text, at 1 MB
# and 8 MB. Arguments go to linear_cost (--sizes, --repeat, --limit).
set -euo pipefail
source "$(dirname "$0")/common.sh"
build_release linear_cost
exec "$BUILD_DIR/bench/linear_cost" "$@"
