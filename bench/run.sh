#!/usr/bin/env bash
# Runs every benchmark: each bench/<name>/bench.sh, given the build folder. Each one measures against a
# baseline in the same run and prints its own figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0
for script in bench/*/bench.sh; do
  [ -f "$script" ] || continue
  echo "== ${script%/bench.sh}"
  bash "$script" "$build" || status=1
done
exit $status
