#!/usr/bin/env bash
# Configures and builds the tree into build/ (or ZQ_BUILD_DIR): optimised
# (-O2) without debug information, every warning an error, through ccache.
# Arguments go to ninja: targets (e.g. `demo`, `test_tools`; none builds
# everything) and options. With ZQ_TWIN_BUILD_DIR naming the x86 twin tree
# (scripts/build32.sh), the cross-bitness tests that compare the twins are
# built too.
set -euo pipefail
usage="usage: scripts/build.sh [NINJA-ARGUMENT...]
Configures and builds the tree into build/ (or ZQ_BUILD_DIR); the arguments go to ninja:
targets (none builds everything) and its options -j N, -k N, -l N, -n, -v,
-d MODE, -t TOOL, -w FLAG, --verbose and --quiet."
# Every argument is ninja's; one that ninja would not take is refused here,
# before anything is configured.
expect_value=0
for arg in "$@"; do
  if [ "$expect_value" -eq 1 ]; then
    expect_value=0
    continue
  fi
  case "$arg" in
    -h|--help) echo "$usage"; exit 0 ;;
    -j|-k|-l|-d|-t|-w) expect_value=1 ;;
    -j*|-k*|-l*|-d*|-t*|-w*|-n|-v|--verbose|--quiet) ;;
    -*) echo "build: unknown option '$arg' (scripts/build.sh --help lists what it passes to ninja)" >&2; exit 2 ;;
  esac
done
if [ "$expect_value" -eq 1 ]; then
  echo "build: ${!#} needs a value" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
twin=${ZQ_TWIN_BUILD_DIR:-}
export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=1
# The test programs load a precompiled header: ccache caches their sources
# only when it may ignore the header's macro definitions and time stamps
# (what the header holds is hashed all the same).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# A new tree is optimised (-O2) without debug information; a tree made before
# keeps its build type and is only told what these scripts need of it.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DZQ_WERROR=ON \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        ${twin:+-DZQ_TWIN_BUILD_DIR="$twin"} >/dev/null
elif ! grep -qxF "ZQ_WERROR:BOOL=ON" "$build/CMakeCache.txt" ||
     { [ -n "$twin" ] && ! grep -qxF "ZQ_TWIN_BUILD_DIR:PATH=$twin" "$build/CMakeCache.txt"; }; then
  cmake -S "$top" -B "$build" -DZQ_WERROR=ON ${twin:+-DZQ_TWIN_BUILD_DIR="$twin"} >/dev/null
fi
cmake --build "$build" -- -k 0 "$@"
