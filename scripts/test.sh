#!/usr/bin/env bash
# Builds everything and runs every test: the GoogleTest programs through ctest
# in the x64 tree and in the x86 twin tree (the twins' own test programs, the
# record and print-path tests, under the emulator where the kernel needs one),
# and a short run of each fuzz target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
build32=${ZQ_BUILD32_DIR:-$top/build32}
"$top/scripts/build32.sh"
ZQ_TWIN_BUILD_DIR=$build32 "$top/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
(cd "$build32" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
"$top/scripts/fuzz.sh" "${ZQ_FUZZ_SECONDS:-20}"
