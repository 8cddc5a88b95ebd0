#!/usr/bin/env bash
# The store's costs at 1,000, 10,000 and 100,000 tasks: what concerns one item stays flat, what covers
# a share of the plan grows at most as fast as the plan. Beside them, the same file read through the C
# API. Usage: bench/growth/bench.sh <build folder>
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target bench_growth >/dev/null
"$build/bench/growth/bench_growth" 1000 10000 100000
