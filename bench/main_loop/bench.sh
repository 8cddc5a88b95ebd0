#!/usr/bin/env bash
# The longest stretch the window's event loop does not run while the page lists 10,000 open tasks
# (each with a file, an update and a time entry), with the plan's commands on their worker thread,
# against the same build running them on the window's thread as it once did, alternating run by
# run on a private Xvfb display. Runs: MAIN_LOOP_BENCH_RUNS (3) of each, 3 listings each.
# Usage: bench/main_loop/bench.sh <build folder>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if ! grep -q '^QUILLMARK_TEST_HOOKS:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "skipped: the event-loop probe needs a build with QUILLMARK_TEST_HOOKS"
  exit 0
fi
cmake --build "$build" --target main_loop_bench quillmark >/dev/null
exec "$build/bench/main_loop/main_loop_bench" "$build/quillmark" "${MAIN_LOOP_BENCH_RUNS:-3}" 10000
