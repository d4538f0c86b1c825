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
# The next steps the paragraph after the walk names, on the same machine: its
# commands in backticks that register the monitor, add the port and add the
# printer, with PORT a port number (nothing need answer there to add them).
after=$(sed -n '/^<!-- \/walk -->$/,/^## /p' "$top/README.md" | sed -n '/^To send jobs/,/^$/p' | tr '\n' ' ')
next=$(grep -o '`\$zq add-monitor [^`]*`\|`\$zq add-port [^`]*`\|`bash scripts/add-sample-printer.sh [^`]*`' <<<"$after" |
       tr -d '`' | sed 's/PORT/8099/g')
[ "$(wc -l <<<"$next")" -eq 3 ] || { echo "readme-walk-test: the README's next steps name no monitor, port and printer: $next" >&2; exit 1; }
# The tree as the walk sees it: its scripts and samples, and this build as build/.
mkdir "$scratch/tree"
ln -s "$top/scripts" "$scratch/tree/scripts"
ln -s "$top/samples" "$scratch/tree/samples"
ln -s "$build" "$scratch/tree/build"
cd "$scratch/tree"
export TMPDIR=$scratch
unset ZQ_SYSTEM_ROOT ZQ_BUILD_DIR
out=$(bash -euo pipefail -c "$walk
echo '--- next steps'
$next
build/tools/zqspool/zqspool screenshots || true" 2>&1) || { printf '%s\n' "$out" >&2; echo "readme-walk-test: the walk or its next steps failed" >&2; exit 1; }
fail() { printf '%s\n' "$out" >&2; echo "readme-walk-test: $1" >&2; exit 1; }
[ -s ink-main.png ] || fail "no picture of the printing preferences"
[ -s ink.devmode ] || fail "no DEVMODE of the user's settings"
grep -q 'stored: printing preferences' <<<"$out" || fail "the preferences were not stored"
grep -q 'function 1 "Media Type": element 1 "Photo Paper"' <<<"$out" || fail "the stored media type is not Photo Paper"
grep -q '"A5"' <<<"$out" || fail "the stored paper is not A5"
grep -q 'status=queued' <<<"$out" || fail "the job is not in the queue"
# The pages the walk's comment promises are the pages spooled.
said=$(grep -o 'a job of [a-z]* pages' <<<"$walk" | awk '{print $4}')
case "$said" in one) said=1 ;; two) said=2 ;; three) said=3 ;; four) said=4 ;; five) said=5 ;; six) said=6 ;; esac
grep -q "^spooled $said page(s) on Ink" <<<"$out" || fail "the walk's comment promises $said pages"
grep -q '^added port QP1 ' <<<"$out" || fail "the next steps added no port QP1"
grep -q 'printer Quillon (ink line) on QP1' <<<"$out" || fail "the next steps added no printer on QP1"
# The picture command is named with the words zqspool's usage gives it.
usage=$(sed -n 's/.*usage: zqspool \(screenshots [A-Z ]*[A-Z]\).*/\1/p' <<<"$out")
[ -n "$usage" ] && grep -q "\`zqspool $usage\`" <<<"$after" || fail "the README does not name 'zqspool $usage' as its usage does"
echo "readme-walk-test: the walk ran and left what the README says"
