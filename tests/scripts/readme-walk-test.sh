#!/usr/bin/env bash
# Runs the README's first walk (the commands between its walk markers) as a
# user types them at the top of the tree, on a fresh system root, with the
# build tree given as the tree's `build/`, and checks what they leave.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:?usage: readme-walk-test.sh BUILD_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
walk=$(sed -n '/^<!-- walk -->$/,/^<!-- \/walk -->$/p' "$top/README.md" | grep -v '^<!--' | grep -v '^```')
[ -n "$walk" ] || { echo "readme-walk-test: the README has no walk between its markers" >&2; exit 1; }
# The tree as the walk sees it: its scripts and samples, and this build as build/.
mkdir "$scratch/tree"
ln -s "$top/scripts" "$scratch/tree/scripts"
ln -s "$top/samples" "$scratch/tree/samples"
ln -s "$build" "$scratch/tree/build"
cd "$scratch/tree"
export TMPDIR=$scratch
unset ZQ_SYSTEM_ROOT ZQ_BUILD_DIR
out=$(bash -euo pipefail -c "$walk" 2>&1) || { printf '%s\n' "$out" >&2; echo "readme-walk-test: the walk failed" >&2; exit 1; }
fail() { printf '%s\n' "$out" >&2; echo "readme-walk-test: $1" >&2; exit 1; }
[ -s ink-main.png ] || fail "no picture of the printing preferences"
[ -s ink.devmode ] || fail "no DEVMODE of the user's settings"
grep -q 'stored: printing preferences' <<<"$out" || fail "the preferences were not stored"
grep -q 'function 1 "Media Type": element 1 "Photo Paper"' <<<"$out" || fail "the stored media type is not Photo Paper"
grep -q '"A5"' <<<"$out" || fail "the stored paper is not A5"
grep -q 'status=queued' <<<"$out" || fail "the job is not in the queue"
echo "readme-walk-test: the walk ran and left what the README says"
