#!/usr/bin/env bash
# Builds the libFuzzer targets in a separate clang tree and runs each for the
# given number of seconds (default 20) on its seed corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
fb=${ZQ_FUZZ_BUILD_DIR:-$top/build-fuzz}
mapfile -t targets < <(cd "$top/fuzz" && ls *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$//')
[ ${#targets[@]} -eq 0 ] && { echo "fuzz: no targets"; exit 0; }
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
if [ ! -f "$fb/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$fb" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZQ_FUZZ=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
fi
cmake --build "$fb" --target "${targets[@]}"
for t in "${targets[@]}"; do
  corpus=$(mktemp -d)
  seeds="$top/fuzz/corpus/${t%_fuzz}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzz: $t for ${seconds}s"
  "$fb/fuzz/$t" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>"$fb/$t.log" \
    || { tail -40 "$fb/$t.log" >&2; echo "fuzz: $t found a failure" >&2; rm -rf "$corpus"; exit 1; }
  rm -rf "$corpus"
done
echo "fuzz: ${#targets[@]} targets ran clean"
