#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in
# their own build folder and runs each in turn from its committed corpus and dictionary.
#   FUZZ_SECONDS  run time of each target (default 60)
#   FUZZ_TARGETS  the targets to run, separated by spaces (default: all)
# New inputs go to fuzz-out/<target>/corpus, findings to fuzz-out/<target>/, the committed corpora
# are only read. Ends with one line per target: executions, executions per second, findings.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-fuzz
seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-mcp_line json_reader legacy_import dispatcher relay_answer updater}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -g -O2"

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DQUILLMARK_FUZZ=ON >/dev/null
for target in $targets; do
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "fuzz_$target"
done

export TZ=UTC UBSAN_OPTIONS=print_stacktrace=1
# Speed over report detail: no allocation stacks, no filling of new blocks, and a quarantine of
# 4 MiB, the frees of a dozen or more inputs, so a use after free within an input is still caught
# while recycling stays in the caches.
# Run a finding again as "$build/tests/fuzz/fuzz_<target> <file>" for the full report.
ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0:max_malloc_fill_size=0:quarantine_size_mb=4}
export ASAN_OPTIONS
# The rigs' scratch files (data files, installed updates) live in memory when the machine allows.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
summary=()
failed=0
for target in $targets; do
  out=fuzz-out/$target
  mkdir -p "$out/corpus"
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  echo "== fuzz_$target for ${seconds}s (load average: $load_before)"
  status=0
  # One worker: its own scratch corpus needs no rereading (-reload=0).
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -reload=0 -dict="tests/fuzz/dict/$target.dict" -artifact_prefix="$out/" \
    "$out/corpus" "tests/fuzz/corpus/$target" >"$out/log" 2>&1 || status=$?
  # libFuzzer's progress lines start with '#'; the rest says what it found, if anything.
  grep -v '^#' "$out/log" | tail -n 60
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/log" | tail -1)
  if grep -q '^property failed:' "$out/log"; then
    finding="a property failure"
  elif [ "$status" -ne 0 ]; then
    finding="a crash"
  else
    finding="no findings"
  fi
  [ "$status" -eq 0 ] || failed=1
  load="load average $load_before, then $(cut -d' ' -f1 /proc/loadavg)"
  summary+=("fuzz_$target: ${runs:-?} executions, ${speed:-?} per second, $finding ($load)")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
