#!/usr/bin/env bash
# Configures and builds the x86 twin tree into build32/: the same sources built
# for i386 (cmake/i386-linux-gnu.cmake), holding libZQUnivDDI32.so,
# libZQUmrPng32.so, what they run on and are tested with, and zqspool. ccache
# is shared with the x64 tree.
set -euo pipefail
usage="usage: scripts/build32.sh [NINJA-ARGUMENT...]
Configures and builds the x86 twin tree into build32/ (or ZQ_BUILD32_DIR); the arguments go to ninja:
targets (none builds everything) and its options -j N, -k N, -l N, -n, -v,
-d MODE, -t TOOL, -w FLAG, --verbose and --quiet."
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/ninja-build.sh"
zq_check_ninja_arguments build32 "$usage" "$@"
build=${ZQ_BUILD32_DIR:-$top/build32}
zq_use_ccache "$top"
# Optimised as the x64 tree, without debug information, every warning an
# error: the tree exists to prove the twins, and its whole build is paid for in
# CI time. A tree made before is told to stop at warnings too.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DZQ_WERROR=ON \
        --toolchain "$top/cmake/i386-linux-gnu.cmake" \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
elif ! grep -qxF "ZQ_WERROR:BOOL=ON" "$build/CMakeCache.txt"; then
  cmake -S "$top" -B "$build" -DZQ_WERROR=ON >/dev/null
fi
cmake --build "$build" -- -k 0 "$@"
