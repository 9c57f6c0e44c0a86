#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy on every translation unit of a build (its
# compile_commands.json) that lies in the source tree, in parallel; prints the findings and fails
# when there are any. The compiler's own warnings are GCC's job (the build has -Werror): -w keeps
# Clang's slightly different set out of this run.
#
# Usage: tools/run-clang-tidy.sh [BUILD_DIR] (default build/release, which must have been configured)
# VANTRIX_TIDY_JOBS sets the parallel runs (default: one per processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/release}
[ -f "$build/compile_commands.json" ] || { echo "run-clang-tidy: no $build/compile_commands.json" >&2; exit 2; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -p "$build" -j "${VANTRIX_TIDY_JOBS:-$(nproc)}" -quiet -extra-arg=-w "$root/(src|tests|tools|bench|fuzz)/" >"$log" 2>&1; then
  grep -E "warning:|error:" -A3 "$log" || cat "$log"
  echo "run-clang-tidy: findings above" >&2
  exit 1
fi
units=$(grep -cE "\"file\": \"$root/(src|tests|tools|bench|fuzz)/" "$build/compile_commands.json")
echo "   $units translation units, no findings"
