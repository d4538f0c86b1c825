#!/usr/bin/env bash
# Runs the README's figures script with two repetitions on the built
# benchmarks (build/ by default) and checks that it prints every figure as a
# number, and that it refuses a repetition count it cannot take medians of,
# for all programs or for the port monitor's.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
export ZQ_BUILD_DIR=${1:-$top/build}
# The check is that every figure prints, not the figures themselves: the print
# path prints a 1-page document instead of the table's 30 and the picture on
# A5 instead of Letter, the benchmarks that repeat until a time is up repeat
# for 10 ms instead of half a second (Google Benchmark's own setting), and
# the port monitor runs the two repetitions of the others instead of six.
export ZQ_BENCH_PAGES=${ZQ_BENCH_PAGES:-1}
export ZQ_BENCH_PICTURE_PAPER=${ZQ_BENCH_PICTURE_PAPER:-A5}
export BENCHMARK_MIN_TIME=${BENCHMARK_MIN_TIME:-0.01}
export ZQ_RATIOS_MONITOR_REPETITIONS=${ZQ_RATIOS_MONITOR_REPETITIONS:-2}

if out=$(bash "$top/bench/ratios.sh" 1 2>&1); then
  echo "FAIL: one repetition was accepted: $out"
  exit 1
fi
grep -q "at least 2" <<<"$out" || { echo "FAIL: no reason given for one repetition: $out"; exit 1; }
if out=$(ZQ_RATIOS_MONITOR_REPETITIONS=1 bash "$top/bench/ratios.sh" 2 2>&1); then
  echo "FAIL: one repetition of the port monitor was accepted: $out"
  exit 1
fi
grep -q "ZQ_RATIOS_MONITOR_REPETITIONS must be a whole number of at least 2" <<<"$out" ||
  { echo "FAIL: no reason given for one repetition of the port monitor: $out"; exit 1; }

out=$(bash "$top/bench/ratios.sh" 2)
echo "$out"
status=0
for figure in "print path at 300 dpi: [0-9.]+x" "print path at 600 dpi: [0-9.]+x" \
              "picture page at 600 dpi: [0-9.]+ s" "picture page at 1200 dpi: [0-9.]+ s" \
              "model from cache: [0-9.]+x" "model from cache, every node read: [0-9.]+x" \
              "delta applied: [0-9.]+x" "entry frame: [0-9.]+ us" "port monitor: [0-9.]+x"; do
  if ! grep -Eq "^$figure" <<<"$out"; then
    echo "FAIL: no figure '$figure'"
    status=1
  fi
done
exit $status
