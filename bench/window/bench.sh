#!/usr/bin/env bash
# The real window over a day's use: CPU of the process tree with a timer running and paused,
# click-to-painted times and Board scrolling, on a seeded plan (window_bench.mjs says what and the
# targets). Needs the automation switch of a build with QUILLMARK_TEST_HOOKS.
# Usage: bench/window/bench.sh <build folder> (WINDOW_BENCH_COMPARE adds other builds' executables)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if ! grep -q '^QUILLMARK_TEST_HOOKS:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "skipped: driving the window needs a build with QUILLMARK_TEST_HOOKS"
  exit 0
fi
cmake --build "$build" --target quillmark fake_desktop_bus damage_meter >/dev/null
QUILLMARK_BIN="$build/quillmark" QUILLMARK_FAKE_BUS="$build/tests/e2e/fake_desktop_bus" \
  DAMAGE_METER="$build/bench/window/damage_meter" \
  exec node "$here/window_bench.mjs"
