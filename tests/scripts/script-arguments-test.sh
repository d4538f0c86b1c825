#!/usr/bin/env bash
# The scripts of scripts/ on their command lines: --help (and -h) prints the
# usage and exits 0, and an argument a script does not take is refused in one
# line with exit status 2; neither runs anything. The programs the scripts
# drive (cmake, ninja, apt-get, the compilers, ...) are stand-ins here that
# note each call, so that a script which goes on to work is caught at once.
# This is the one test of these scripts' --help; program-help-test.sh asks
# every other script and program of the tree, with the same stand-ins.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$top/tests/scripts/tally.sh"
. "$top/tests/scripts/stand-ins.sh"

stubs=$work/stubs
zq_make_stand_ins "$stubs" "$work/called"
# Every tree and root a script could make, somewhere that shows it was made,
# and run from an empty folder, which it leaves empty.
run() {
  rm -rf "$work/cwd"
  mkdir -p "$work/cwd"
  (cd "$work/cwd" && env PATH="$stubs:$PATH" ZQ_BUILD_DIR="$work/build" ZQ_BUILD32_DIR="$work/build32" \
      ZQ_FUZZ_BUILD_DIR="$work/build-fuzz" ZQ_SYSTEM_ROOT="$work/root" \
      timeout 120 bash "$top/scripts/$1" "${@:2}" > "$work/out" 2> "$work/err")
}
# Nothing ran and nothing was made.
untouched() {
  local what=$1
  if [ -e "$work/called" ]; then
    fail "$what ran $(head -n 1 "$work/called")"
    rm -f "$work/called"
  fi
  for made in build build32 build-fuzz root; do
    if [ -e "$work/$made" ]; then
      fail "$what made $made"
      rm -rf "${work:?}/$made"
    fi
  done
  [ -z "$(ls -A "$work/cwd")" ] && ok || fail "$what wrote $(ls -A "$work/cwd" | head -3 | tr '\n' ' ')where it ran"
}

scripts=(add-sample-printer.sh build.sh build32.sh check-format.sh check-records-m32.sh demo.sh fuzz.sh setup.sh
         test.sh)
# Every script of the folder is in the list above.
for file in "$top"/scripts/*.sh; do
  name=$(basename "$file")
  [[ " ${scripts[*]} " == *" $name "* ]] && ok || fail "scripts/$name is not checked here"
done

for name in "${scripts[@]}"; do
  for ask in --help -h; do
    run "$name" "$ask"
    status=$?
    [ "$status" -eq 0 ] && ok || fail "$name $ask: exit status $status"
    head -n 1 "$work/out" | grep -q "^usage: scripts/$name" && ok || fail "$name $ask: no usage line: $(head -c 200 "$work/out")"
    [ ! -s "$work/err" ] && ok || fail "$name $ask wrote to stderr: $(head -c 200 "$work/err")"
    untouched "$name $ask"
  done
done

# Arguments a script does not take: each refused in one line that names it.
refusals=(
  "demo.sh|--no-such-option"
  "demo.sh|extra"
  "build.sh|--no-such-option"
  "build32.sh|--no-such-option"
  "build.sh|demo -j"
  "check-format.sh|--no-such-option"
  "check-records-m32.sh|extra"
  "fuzz.sh|--no-such-option"
  "fuzz.sh|10 20"
  "fuzz.sh|0"
  "fuzz.sh|--build-only 5"
  "setup.sh|extra"
  "test.sh|extra"
  "add-sample-printer.sh|Ink --no-such-option x"
)
for row in "${refusals[@]}"; do
  name=${row%%|*}
  read -r -a words <<< "${row#*|}"
  run "$name" "${words[@]}"
  status=$?
  [ "$status" -ne 0 ] && ok || fail "$name ${words[*]}: accepted"
  [ "$name" = add-sample-printer.sh ] || { [ "$status" -eq 2 ] && ok || fail "$name ${words[*]}: exit status $status, not 2"; }
  [ "$(wc -l < "$work/err")" -eq 1 ] && ok || fail "$name ${words[*]}: not one line: $(head -c 300 "$work/err")"
  [ ! -s "$work/out" ] && ok || fail "$name ${words[*]} wrote to stdout: $(head -c 200 "$work/out")"
  untouched "$name ${words[*]}"
done

report script-arguments
