#!/usr/bin/env bash
# The include check itself: probes that break a rule are reported with their
# file and line and fail the check; the same sources without the probe, and the
# arrows the table names, pass; a table that allows a forbidden arrow is refused.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's interpreter when there is one: a version manager's shim in front of
# it costs seconds a call.
python=$(command -v /usr/bin/python3 || command -v python3)
. "$top/tests/scripts/tally.sh"

# Copies a source of the tree into a fresh scratch tree (with the include rules)
# and, when given, adds an include right after its first include line. Prints
# the added line's number (0 without one).
scratch_source() {
    local source=$1 include=${2:-}
    rm -rf "$work/tree" && mkdir -p "$work/tree/$(dirname "$source")"
    cp "$top/INCLUDE_RULES" "$work/tree/"
    if [ -z "$include" ]; then
        cp "$top/$source" "$work/tree/$source"
        echo 0
        return
    fi
    local first
    first=$(grep -n -m1 '^#include' "$top/$source" | cut -d: -f1)
    awk -v at="$first" -v line="#include \"$include\"" '{ print } NR == at { print line }' \
        "$top/$source" > "$work/tree/$source"
    echo $((first + 1))
}

run_check() {
    "$python" "$top/scripts/check-includes.py" --root "$work/tree" "$@" > "$work/out" 2>&1
}

expect_reported() {
    local source=$1 include=$2 line rc
    line=$(scratch_source "$source" "$include")
    run_check "$source"; rc=$?
    if [ "$rc" -ne 1 ]; then
        fail "$source with #include \"$include\": exit $rc, expected 1"; cat "$work/out" >&2; return
    fi
    if ! grep -qF "$source:$line: #include \"$include\"" "$work/out"; then
        fail "$source with #include \"$include\": not reported at line $line"; cat "$work/out" >&2; return
    fi
    ok
}

expect_clean() {
    local source=$1 include=${2:-} rc
    scratch_source "$source" "$include" > /dev/null
    run_check "$source"; rc=$?
    if [ "$rc" -ne 0 ]; then
        fail "$source ${include:+with #include \"$include\"}: exit $rc, expected 0"; cat "$work/out" >&2; return
    fi
    ok
}

# The PNG module writes the job records but never includes the monitor.
expect_reported pngout/JobUserBlock.cpp portmon/JobRecords.h
expect_clean pngout/JobUserBlock.cpp
expect_clean pngout/JobUserBlock.cpp formats/JobRecords.h
# Stand-ins include the platform and the shared formats only.
expect_reported standins/bidispl/BidiSplServer.cpp services/ZQLMW.h
expect_reported standins/langmodule/LangModule.cpp services/ZQLMW.h
expect_clean standins/langmodule/LangModule.cpp
# The settings-store arrow is the settings-store stand-in's alone.
expect_clean standins/audf/AudfLibrary.cpp
expect_reported standins/bidispl/BidiSplServer.cpp services/AudFileStore.h
# The engine knows no data manager.
expect_reported settings/UICoreSnapshots.cpp datamgr/PrivateRecords.h

# A folder without a row is reported, so that a new folder adds its row.
scratch_source pngout/JobUserBlock.cpp > /dev/null
mkdir -p "$work/tree/newfolder" && echo '#include "platform/WinTypes.h"' > "$work/tree/newfolder/New.cpp"
run_check newfolder/New.cpp; rc=$?
if [ "$rc" -eq 1 ] && grep -q "newfolder/New.cpp: no row" "$work/out"; then ok; else
    fail "a source without a row: exit $rc"; cat "$work/out" >&2; fi

# A table that allows what a never rule forbids is refused, naming its line.
scratch_source pngout/JobUserBlock.cpp > /dev/null
sed -i 's|^pngout/: *pngout/|pngout/: portmon/ pngout/|' "$work/tree/INCLUDE_RULES"
row=$(grep -n '^pngout/:' "$work/tree/INCLUDE_RULES" | cut -d: -f1)
run_check pngout/JobUserBlock.cpp; rc=$?
if [ "$rc" -eq 2 ] && grep -q "INCLUDE_RULES:$row: pngout/ allows portmon/" "$work/out"; then ok; else
    fail "a table allowing pngout/ -> portmon/: exit $rc"; cat "$work/out" >&2; fi

# However it is started (by a shell as the tree's other check scripts are, as a
# program, or by Python), it checks the same and answers the same.
line=$(scratch_source pngout/JobUserBlock.cpp portmon/JobRecords.h)
for starter in bash sh exec "$python"; do
    if [ "$starter" = exec ]; then
        (cd "$work" && "$top/scripts/check-includes.py" --root "$work/tree" pngout/JobUserBlock.cpp) > "$work/out" 2>&1
    else
        "$starter" "$top/scripts/check-includes.py" --root "$work/tree" pngout/JobUserBlock.cpp > "$work/out" 2>&1
    fi
    rc=$?
    if [ "$rc" -eq 1 ] && grep -qF "pngout/JobUserBlock.cpp:$line: #include \"portmon/JobRecords.h\"" "$work/out"; then
        ok
    else
        fail "started with $starter: exit $rc"; cat "$work/out" >&2
    fi
done

report "check-includes-test"
