#!/usr/bin/env bash
# Legacy import of 10,000 tasks (with work sessions, updates and logged time) against the sqlite3
# command line inserting the same rows in one transaction. Target: the import within 3x.
set -euo pipefail
build=${1:?build folder}
program="$build/bench/legacy_import/bench_legacy_import"
tasks=${LEGACY_BENCH_TASKS:-10000}
runs=3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

best_import=""
best_cli=""
for run in $(seq "$runs"); do
  rm -rf "$work/run" && mkdir -p "$work/run"
  out=$("$program" "$work/run" "$tasks")
  [ "$run" -eq 1 ] && echo "$out" | head -n 1
  seconds=$(echo "$out" | awk '/^import_seconds/ {print $2}')

  # Baseline: an empty plan file with the same schema, the same rows through the command line.
  start=$(now_ns)
  sqlite3 "$work/run/baseline.sqlite" < "$work/run/rows.sql"
  end=$(now_ns)
  cli=$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f", (e - s) / 1e9}')

  echo "run $run: import ${seconds}s, sqlite3 command line ${cli}s"
  best_import=$(awk -v a="$best_import" -v b="$seconds" 'BEGIN {print (a == "" || b < a) ? b : a}')
  best_cli=$(awk -v a="$best_cli" -v b="$cli" 'BEGIN {print (a == "" || b < a) ? b : a}')
done

ratio=$(awk -v a="$best_import" -v b="$best_cli" 'BEGIN {printf "%.2f", a / b}')
echo "best of $runs: import ${best_import}s, sqlite3 command line ${best_cli}s, ratio ${ratio}x (target 3x)"
awk -v r="$ratio" 'BEGIN {exit !(r <= 3.0)}' || { echo "legacy import: over the 3x target"; exit 1; }
