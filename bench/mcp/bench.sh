#!/usr/bin/env bash
# Protocol-server benchmark: start-up, small tool calls, list_tasks over 1,000 tasks, get_task in a plan
# of 10,000 tasks and peak memory, each beside a baseline measured in the same run over the same kind
# of pipe.
# Usage: bench/mcp/bench.sh <build folder>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cmake --build "$build" --target mcp_bench quillmark >/dev/null
exec "$build/bench/mcp/mcp_bench" "$build/quillmark"
