#!/usr/bin/env bash
# Configures and builds the tree into build/ (Release with assertions, ccache).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
fi
cmake --build "$build" -- -k 0 "$@"
