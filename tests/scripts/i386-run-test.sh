#!/usr/bin/env bash
# Both ways the x86 tree runs its own programs, whichever way this machine
# takes: a scratch x86 tree is configured (not built) once with the i386
# programs forced to run natively and once forced through the emulator, and
# each tree's build-time tools (zqrc) must be run by their path, through the
# emulator exactly when the tree uses one: never by a bare name, which the
# shell would look up on PATH and not find.
#
#   i386-run-test.sh [SCRATCH_DIR]
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
. "$top/tests/scripts/tally.sh"

qemu=$(command -v qemu-i386 || true)
for way in native emulator; do
    tree="$work/$way"
    rm -rf "$tree"
    # Without unity batches: choosing them is a third of a configuration's
    # time, and the commands that run zqrc are the same either way.
    if ! cmake -S "$top" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_I386_RUN=$way -DZQ_UNITY_BUILD=OFF \
        --toolchain "$top/cmake/i386-linux-gnu.cmake" >"$work/$way.log" 2>&1; then
        tail -20 "$work/$way.log" >&2
        fail "$way: the x86 tree does not configure"
        continue
    fi
    # The ninja commands that run zqrc, each as "cd FOLDER && PROGRAM ARGS".
    mapfile -t commands < <(grep -E '^ +COMMAND = .*_resources\.cpp' "$tree/build.ninja" |
        sed -E 's/^ +COMMAND = (cd [^&]*&& )?//')
    if [ ${#commands[@]} -eq 0 ]; then
        fail "$way: no command in build.ninja runs zqrc"
        continue
    fi
    zqrc="$tree/tools/zqrc/zqrc"
    case $way in
    native) expected="$zqrc " ;;
    emulator) expected="$qemu -L / $zqrc " ;;
    esac
    bad=0
    for c in "${commands[@]}"; do
        if [[ "$c" != "$expected"* ]]; then
            fail "$way: zqrc run as \"${c:0:120}\", not as \"$expected...\""
            bad=1
            break
        fi
    done
    [ $bad -eq 0 ] && ok
done

report "i386-run-test"
