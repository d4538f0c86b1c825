#!/usr/bin/env bash
# Checks the include rules, builds everything and runs every test: the
# GoogleTest programs and the check scripts' own tests through ctest, the x86
# layout check of the binary records, and a short run of each fuzz target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
python3 "$top/scripts/check-includes.py"
"$top/scripts/build.sh"
"$top/scripts/check-records-m32.sh"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
"$top/scripts/fuzz.sh" "${ZQ_FUZZ_SECONDS:-20}"
