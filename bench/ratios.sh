#!/usr/bin/env bash
# Runs the five speed benchmarks of the README's performance table, each
# program once with several repetitions, and prints every figure from the
# medians of that run:
#   bash bench/ratios.sh [REPETITIONS]      (default 5; the build in build/)
# Each ratio compares two benchmarks of one program run, so that the load of
# a shared machine weighs on both sides alike. ZQ_RATIOS_MONITOR_REPETITIONS
# sets the port monitor's repetitions (three times REPETITIONS by default),
# for a quick run that only shows every figure comes out.
set -euo pipefail
usage="usage: bench/ratios.sh [REPETITIONS]
Runs the speed benchmarks of the README's performance table (the build in
build/, or ZQ_BUILD_DIR), each program REPETITIONS times (default 5, at least
2), and prints every ratio from the medians of that run."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
if [ $# -gt 1 ]; then
  echo "ratios: at most one argument, the repetitions (bench/ratios.sh --help)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
bench=${ZQ_BUILD_DIR:-$top/build}/bench
reps=${1:-5}
# Medians need at least two repetitions; with one, Google Benchmark reports none.
if ! [[ "$reps" =~ ^[0-9]+$ ]] || [ "$reps" -lt 2 ]; then
  echo "ratios: REPETITIONS must be a whole number of at least 2, not '$reps'" >&2
  exit 2
fi
monitor_reps=${ZQ_RATIOS_MONITOR_REPETITIONS:-$((reps * 3))}
if ! [[ "$monitor_reps" =~ ^[0-9]+$ ]] || [ "$monitor_reps" -lt 2 ]; then
  echo "ratios: ZQ_RATIOS_MONITOR_REPETITIONS must be a whole number of at least 2, not '$monitor_reps'" >&2
  exit 2
fi
# The repetitions of the next program run; a run may ask for more.
repetitions=$reps
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# The medians of one program as "name<TAB>real_time<TAB>unit<TAB>counters...";
# a program that is missing or fails ends the script with its own error lines.
medians() {
  local json
  if [ ! -x "$bench/$1" ]; then
    echo "ratios: $bench/$1 is not built (scripts/build.sh builds it)" >&2
    exit 1
  fi
  if ! json=$("$bench/$1" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
                          --benchmark_report_aggregates_only=true --benchmark_format=json "${@:2}" 2>"$errors"); then
    echo "ratios: $1 failed:" >&2
    cat "$errors" >&2
    exit 1
  fi
  # JSON rather than CSV: the CSV reporter aborts when one benchmark has a
  # counter another lacks.
  python3 -c '
import json, re, sys
for run in json.load(sys.stdin)["benchmarks"]:
    if run.get("aggregate_name") != "median":
        continue
    name = re.sub(r"/iterations:[0-9]+|/manual_time", "", run["run_name"])
    counters = [f"{k}={v:.4g}" for k, v in run.items() if re.search(r"MiB$|^cpu_s$", k)]
    print("\t".join([name, format(run["real_time"], ".4g"), run["time_unit"]] + counters))
' <<<"$json"
}

# The median time of one benchmark in a program's medians.
time_of() { awk -F'\t' -v n="$2" '$1 == n { print $2 }' <<<"$1"; }
# One counter of one benchmark ("name=value" fields after the time).
counter_of() {
  awk -F'\t' -v n="$2" -v c="$3" '$1 == n { for (i = 4; i <= NF; ++i) if (index($i, c "=") == 1) print substr($i, length(c) + 2) }' <<<"$1"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

print=$(medians bench_print_path)
model=$(medians bench_settings_model)
entry=$(medians bench_entry_frame)
# The monitor's job waits on a server process and a pool of client threads,
# so one repetition swings with the machine's load far more than the others:
# it gets three times the repetitions (each is about a second).
monitor=$(repetitions=$monitor_reps medians portmon_bench --benchmark_filter='JobThroughMonitor|PlainHttpPosts')

for dpi in 0:300 1:600; do
  arg=${dpi%%:*}
  job=$(time_of "$print" "BM_PrintJob/$arg")
  floor=$(time_of "$print" "BM_CompressRasters/$arg")
  cpu=$(ratio "$(counter_of "$print" "BM_PrintJob/$arg" cpu_s)" "$(counter_of "$print" "BM_CompressRasters/$arg" cpu_s)")
  memory=""
  for c in peak_MiB base_MiB raster_MiB band_MiB; do memory="$memory $c=$(counter_of "$print" "BM_PrintJob/$arg" $c)"; done
  echo "print path at ${dpi#*:} dpi: $(ratio "$job" "$floor")x its floor ($job ms / $floor ms; CPU time ${cpu}x);$memory"
done
# A page of a picture: its time and peak memory beside the raster and the band.
for dpi in 600 1200; do
  memory=""
  for c in peak_MiB base_MiB raster_MiB band_MiB; do memory="$memory $c=$(counter_of "$print" "BM_PrintPicture/$dpi" $c)"; done
  seconds=$(awk -v ms="$(time_of "$print" "BM_PrintPicture/$dpi")" 'BEGIN { printf "%.2f", ms / 1000 }')
  echo "picture page at $dpi dpi: $seconds s;$memory"
done
cache=$(time_of "$model" BM_BuildModelFromCache)
xml=$(time_of "$model" BM_BuildModelFromXml)
echo "model from cache: $(ratio "$xml" "$cache")x faster than from XML ($cache ms / $xml ms)"
cacheWhole=$(time_of "$model" BM_BuildModelFromCacheReadWhole)
xmlWhole=$(time_of "$model" BM_BuildModelFromXmlReadWhole)
echo "model from cache, every node read: $(ratio "$xmlWhole" "$cacheWhole")x faster than from XML ($cacheWhole ms / $xmlWhole ms)"
delta=$(time_of "$model" BM_BuildModelFromXmlWithDifferenceAndDelta)
difference=$(time_of "$model" BM_BuildModelFromXmlWithDifference)
echo "delta applied: $(ratio "$delta" "$difference")x the stored difference alone ($delta ms / $difference ms)"
echo "entry frame: $(time_of "$entry" BM_TracedDeviceCapabilities) us a traced call"
job=$(time_of "$monitor" BM_JobThroughMonitor)
plain=$(time_of "$monitor" BM_PlainHttpPosts)
echo "port monitor: $(ratio "$job" "$plain")x the plain client ($job ms / $plain ms)"
