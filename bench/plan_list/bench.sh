#!/usr/bin/env bash
# "plan_list_tasks" as a whole process (start, open the plan, list, write the JSON) over 1,000 and
# 10,000 open tasks that each hold a file, an update and a time entry, in pairs with the sqlite3
# command line writing the same rows with -json. Target: the median of the pairs' ratios at most
# 1.0x at 10,000 tasks.
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target bench_plan_list plan_list_process >/dev/null
"$build/bench/plan_list/bench_plan_list" "$build/bench/plan_list/plan_list_process" 1000 10000
