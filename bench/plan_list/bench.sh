#!/usr/bin/env bash
# plan_list_tasks over 1,000 and 10,000 open tasks (one file and one update each), against the sqlite3
# command line printing the same rows as JSON. Target: at most 2x the command line at 10,000 tasks.
set -euo pipefail
build=${1:-build}
"$build/bench/plan_list/bench_plan_list" 1000 10000
