#!/usr/bin/env bash
# Desktop start-up to the first task listing answered to the page, and the whole process tree's PSS
# at idle, against a bare WebKitGTK window loading an empty page, on a private Xvfb display.
# Targets: start within 1.1x of that window's; PSS at most 300 MB and not above that window's. Runs: DESKTOP_BENCH_RUNS (7).
# Usage: bench/desktop/bench.sh <build folder>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if ! grep -q '^QUILLMARK_TEST_HOOKS:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "skipped: the start-up marks need a build with QUILLMARK_TEST_HOOKS"
  exit 0
fi
cmake --build "$build" --target desktop_bench blank_window quillmark >/dev/null
exec "$build/bench/desktop/desktop_bench" "$build/quillmark" "$build/bench/desktop/blank_window" \
  "${DESKTOP_BENCH_RUNS:-7}"
