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
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/ninja-build.sh"
zq_check_ninja_arguments build "$usage" "$@"
build=${ZQ_BUILD_DIR:-$top/build}
twin=${ZQ_TWIN_BUILD_DIR:-}
zq_use_ccache "$top"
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
