#!/usr/bin/env bash
# The protocol server's peak memory after one list_tasks over 1,000, 10,000 and 100,000 open tasks
# (each with a file, an update and a time entry), beside the server's own floor and the sqlite3
# command line writing the same rows with -json. Targets: at most 25 MiB at 10,000 tasks, and a
# growth per task at most a third of what it was before the reply was written as it is built.
# Usage: bench/list_memory/bench.sh <build folder>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cmake --build "$build" --target bench_list_memory quillmark >/dev/null
exec "$build/bench/list_memory/bench_list_memory" "$build/quillmark" 1000 10000 100000
