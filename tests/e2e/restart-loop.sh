#!/usr/bin/env bash
# Restarts one after another on a busy machine, until one fails or COUNT have passed:
#   tests/e2e/restart-loop.sh COUNT LOG_DIR [TEST_BUILD]
# Each round runs the restart suite's restart case once, beside two endless rounds of the other
# window suites and busy loops on half the cores. Each outcome is a line of LOG_DIR/summary.txt; the
# whole output of a failed round is kept as LOG_DIR/failed-N.log, and the loop stops there (status
# 1). QUILLMARK_BIN, when set, is the executable restarted instead of the test build's.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 COUNT LOG_DIR [TEST_BUILD]" >&2; exit 2; }
count=$1
logs=$(realpath -m "$2")
cd "$(dirname "$0")/../.."
build=$(realpath "${3:-build-test}")
mkdir -p "$logs"
summary=$logs/summary.txt

export QUILLMARK_BIN=${QUILLMARK_BIN:-$build/quillmark}
export QUILLMARK_FAKE_BUS=$build/tests/e2e/fake_desktop_bus
export QUILLMARK_WINDOW_CAPTURE=$build/tests/e2e/window_capture
export QUILLMARK_X_INPUT=$build/tests/e2e/x_input
export QUILLMARK_EXPECT_UPDATES=false

# The load, each part in a session of its own so that it ends whole with the loop.
sessions=()
stop_load() {
  for s in "${sessions[@]}"; do kill -- "-$s" 2>/dev/null || true; done
}
trap stop_load EXIT
for ((i = 0; i < $(nproc) / 2; i++)); do
  setsid bash -c 'while :; do :; done' &
  sessions+=($!)
done
for round in 1 2; do
  setsid bash -c "while :; do ctest --test-dir '$build' -R '^e2e_' -E '^e2e_(restart|updater)' -j 2 \
    >>'$logs/neighbours-$round.log' 2>&1 || true; done" &
  sessions+=($!)
done

echo "$(date -u +%FT%TZ) $count restarts of $QUILLMARK_BIN on $(nproc) cores" >>"$summary"
for ((n = 1; n <= count; n++)); do
  from=$(date +%s%N)
  if node --test --test-reporter=spec --test-name-pattern="leaves a new process" tests/e2e/restart.test.mjs \
    >"$logs/round.log" 2>&1; then
    echo "$(date -u +%T) restart $n passed in $((($(date +%s%N) - from) / 1000000)) ms" >>"$summary"
  else
    mv "$logs/round.log" "$logs/failed-$n.log"
    echo "$(date -u +%T) restart $n FAILED after $((($(date +%s%N) - from) / 1000000)) ms: failed-$n.log" >>"$summary"
    exit 1
  fi
done
echo "$(date -u +%T) all $count restarts passed" >>"$summary"
