#!/usr/bin/env bash
# Configures and builds the tree into build/ (Release with assertions, ccache).
# With ZQ_TWIN_BUILD_DIR naming the x86 twin tree (scripts/build32.sh), the
# cross-bitness tests that compare the twins are built too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
twin=${ZQ_TWIN_BUILD_DIR:-}
export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ] ||
   { [ -n "$twin" ] && ! grep -qxF "ZQ_TWIN_BUILD_DIR:PATH=$twin" "$build/CMakeCache.txt"; }; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        ${twin:+-DZQ_TWIN_BUILD_DIR="$twin"} >/dev/null
fi
cmake --build "$build" -- -k 0 "$@"
