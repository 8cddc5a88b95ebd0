#!/usr/bin/env bash
# Builds the protocol-line fuzz target with clang (libFuzzer + AddressSanitizer) in its own build
# folder and runs it from the committed corpus. FUZZ_SECONDS sets the run time (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-fuzz
seconds=${FUZZ_SECONDS:-60}
flags="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DQUILLMARK_FUZZ=ON >/dev/null
cmake --build "$build" -j4 --target fuzz_mcp_line
# New inputs go to a scratch corpus; the committed one is only read. Findings land in fuzz-out/.
mkdir -p fuzz-out/corpus
export TZ=${TZ:-UTC}
"$build/tests/fuzz/fuzz_mcp_line" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix=fuzz-out/ fuzz-out/corpus tests/fuzz/corpus
