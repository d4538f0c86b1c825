#!/usr/bin/env bash
# Builds the libFuzzer targets in a separate clang tree and runs each for the
# given number of seconds (default 10) on its seed corpus, as many at once as
# the machine has cores (ZQ_FUZZ_JOBS). Every seed is run first, so a short run
# still replays the whole corpus; longer runs only search further. The tree
# also builds the test programs that run under the same sanitizers
# (ZQ_SANITIZED_TESTS in cmake/ZqHelpers.cmake; scripts/test.sh runs them with
# ctest in that tree).
#
#   fuzz.sh [SECONDS]      build, then run each target SECONDS
#   fuzz.sh --build-only   build the targets and the test programs, run none
set -euo pipefail
usage="usage: scripts/fuzz.sh [SECONDS]      build, then run each target SECONDS (default 10)
       scripts/fuzz.sh --build-only   build the targets, run none"
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
top=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
fi
if [ $# -gt $((1 - build_only)) ]; then
  echo "fuzz: unexpected argument '${!#}' (scripts/fuzz.sh --help)" >&2
  exit 2
fi
seconds=${1:-10}
case "$seconds" in
  ''|*[!0-9]*|0)
    echo "fuzz: the seconds a target runs must be a whole number above 0, not '$seconds' (scripts/fuzz.sh --help)" >&2
    exit 2 ;;
esac
jobs=${ZQ_FUZZ_JOBS:-$(nproc)}
fb=${ZQ_FUZZ_BUILD_DIR:-$top/build-fuzz}
mapfile -t targets < <(cd "$top/fuzz" && ls *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$//')
[ ${#targets[@]} -eq 0 ] && { echo "fuzz: no targets"; exit 0; }
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
# Optimised lightly, with line tables only: enough for the sanitizers' reports
# to name files and lines, at a fraction of full debug information's cost.
flags="-O1 -gline-tables-only -DNDEBUG"
if [ ! -f "$fb/build.ninja" ] || ! grep -qxF "ZQ_WERROR:BOOL=ON" "$fb/CMakeCache.txt" ||
   ! grep -qxF "CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=$flags" "$fb/CMakeCache.txt"; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$fb" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DZQ_FUZZ=ON -DZQ_WERROR=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
fi
if [ "$build_only" -eq 1 ]; then
  cmake --build "$fb" --target "${targets[@]}" zq_sanitized_tests
  exit 0
fi
cmake --build "$fb" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Runs one target on a copy of its seeds; its log stays in the fuzz tree.
run_one() {
  local t=$1 corpus="$work/$1"
  mkdir -p "$corpus"
  local seeds="$top/fuzz/corpus/${t%_fuzz}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  if "$fb/fuzz/$t" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>"$fb/$t.log"; then
    echo "fuzz: $t ran ${seconds}s clean"
  else
    touch "$work/$t.failed"
    echo "fuzz: $t found a failure (its log: $fb/$t.log)" >&2
  fi
}
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait
failed=0
for t in "${targets[@]}"; do
  if [ -e "$work/$t.failed" ]; then
    tail -40 "$fb/$t.log" >&2
    failed=$((failed + 1))
  fi
done
if [ "$failed" -gt 0 ]; then
  echo "fuzz: $failed of ${#targets[@]} targets found a failure" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran clean"
