#!/usr/bin/env bash
# Checks the include rules and the formatting, builds everything and runs every test: the
# GoogleTest programs and the check scripts' own tests through ctest in the x64
# tree and in the x86 twin tree (the twins' own test programs, the record and
# print-path tests, under the emulator where the kernel needs one), the x86
# layout check of the record headers the twin tree does not compile, the test
# programs of the data manager, settings engine, PNG job output, PrintTicket
# provider and stamp engine once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (built in the fuzz tree, on the libraries its
# targets already build instrumented), and a short run of each fuzz target
# (ZQ_FUZZ_SECONDS each, default 10). Both trees and the fuzz tree build with
# every warning an error.
set -euo pipefail
usage="usage: scripts/test.sh
Checks the include rules and the formatting, builds both trees and the fuzz
tree, and runs every test and each fuzz target (ZQ_FUZZ_SECONDS each). It
takes no arguments."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
if [ $# -gt 0 ]; then
  echo "test: unknown argument '$1': it takes none (--help says what it does)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
build32=${ZQ_BUILD32_DIR:-$top/build32}
fuzz_build=${ZQ_FUZZ_BUILD_DIR:-$top/build-fuzz}
python3 "$top/scripts/check-includes.py"
"$top/scripts/check-format.sh"
"$top/scripts/build32.sh"
ZQ_TWIN_BUILD_DIR=$build32 "$top/scripts/build.sh"
# The fuzz tree builds while the tests run, at the lowest priority: it takes
# the time the tests leave the cores idle (tests waiting on their servers,
# child programs and time-outs). Its own session, so that a failed step stops
# the whole build with it; the kernel shares the cores between sessions
# (autogroups) before it looks at nice values, so the session itself is made
# the lowest priority too.
mkdir -p "$fuzz_build"
fuzz_log=$fuzz_build/build.log
setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 "$@"' fuzz-build \
    "$top/scripts/fuzz.sh" --build-only </dev/null >"$fuzz_log" 2>&1 &
fuzz_pid=$!
trap 'kill -- -"$fuzz_pid" 2>/dev/null || true' EXIT
"$top/scripts/check-records-m32.sh"
# Twice as many tests as cores: many of them spend their time waiting on their
# child programs, servers and time-outs, which leaves a core idle per test.
jobs=$((2 * $(nproc)))
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 600)
(cd "$build32" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
# The tests are done: the fuzz tree is all that is left to wait for, and it
# gets its fair share of the cores back. On a machine that other work keeps
# busy the lowest priority would leave it next to nothing. Raising a priority
# again needs the right to (root has it); without it the build goes on as it
# was.
renice -n 0 -g "$fuzz_pid" >/dev/null 2>&1 || true
echo 0 >"/proc/$fuzz_pid/autogroup" 2>/dev/null || true
if ! wait "$fuzz_pid"; then
  tail -40 "$fuzz_log" >&2
  echo "test: the fuzz tree does not build (its log: $fuzz_log)" >&2
  exit 1
fi
trap - EXIT
# Any sanitizer report ends its program with a failure; the leak check at exit
# is on (AddressSanitizer's default here), but for outside libraries' own
# caches (scripts/lsan-suppressions.txt). All five programs at once on a
# small machine: they spend most of their time waiting on their child
# programs and files, as the x64 tree's tests do.
(cd "$fuzz_build" && UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$top/scripts/lsan-suppressions.txt \
  ctest --output-on-failure -j"$jobs" --timeout 900)
"$top/scripts/fuzz.sh" "${ZQ_FUZZ_SECONDS:-10}"
