#!/usr/bin/env bash
# The main job: builds, then runs the platform front end on a fresh system root.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
"$top/scripts/build.sh" >/dev/null
export ZQ_SYSTEM_ROOT=${ZQ_SYSTEM_ROOT:-$(mktemp -d /tmp/zq-demo.XXXXXX)}
zqspool="$build/tools/zqspool/zqspool"
echo "system root: $ZQ_SYSTEM_ROOT"
"$zqspool" init
"$zqspool" add-printer "ORVIX Demo Printer" --driver "ORVIX Universal Driver" --port "FILE:"
"$zqspool" set-data "ORVIX Demo Printer" ZQPerformanceLog --dword 1
"$zqspool" list
"$zqspool" get-data "ORVIX Demo Printer" ZQPerformanceLog
