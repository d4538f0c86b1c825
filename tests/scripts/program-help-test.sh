#!/usr/bin/env bash
# Every program this tree builds for people and every script it ships, asked
# for --help (and -h): the usage on standard output, exit status 0, nothing
# on standard error, and nothing else done: no program of the build or the
# system run (they are stand-ins here, as in script-arguments-test.sh), no
# file written where it ran, no system root made or touched. Every script of
# the tree is in one list, and a new script outside that list fails the test;
# the --help of the scripts of scripts/ is asked by script-arguments-test.sh,
# with their refusals, and not again here. Each program is also asked for
# --version, which it answers or refuses, doing nothing else.
#   program-help-test.sh BUILD-DIR
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: program-help-test.sh BUILD-DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$top/tests/scripts/tally.sh"
. "$top/tests/scripts/stand-ins.sh"
# The Python scripts are started with the real python3; python3 on the PATH
# of the runs is a stand-in.
python=$(command -v python3) || { echo "FAIL: no python3" >&2; exit 1; }
stubs=$work/stubs
zq_make_stand_ins "$stubs" "$work/called"

# The scripts, by their path in the tree, and how each is started.
scripts=(
  bench/ratios.sh
  cmake/ZqUnityGroups.py
  samples/driver/make-resource-file.sh
  samples/make-sample-image.py
  scripts/add-sample-printer.sh
  scripts/build.sh
  scripts/build32.sh
  scripts/check-format.sh
  scripts/check-includes.py
  scripts/check-records-m32.sh
  scripts/demo.sh
  scripts/fuzz.sh
  scripts/setup.sh
  scripts/test.sh
  standins/uiresources/make-indicator-icons.py
  standins/uiresources/make-machine-pictures.py
  standins/uiresources/make-preview-pictures.py
  standins/uiresources/make-pt-mappings.sh
)
# The programs, by their path in the build.
programs=(
  tools/zqspool/zqspool
  bin/zqserver
  tools/zqrc/zqrc
  lib/zqstmmonitor
)

# Every script the tree ships is in the list above (tests and fuzz targets
# have their own runners; the library script is sourced, not run).
while IFS= read -r -d '' file; do
  rel=${file#"$top"/}
  case "$rel" in
    tests/* | fuzz/* | build*/* | scripts/lib/*) continue ;;
  esac
  [[ " ${scripts[*]} " == *" $rel "* ]] && ok || fail "$rel is not checked here"
done < <(find "$top" -path "$top/.git" -prune -o -type f \( -name '*.sh' -o -name '*.py' \) -print0)

# Runs one command in an empty folder with an empty system root; the output
# goes to $work/out and $work/err.
run() {
  rm -rf "$work/cwd" "$work/root"
  mkdir -p "$work/cwd" "$work/root"
  (cd "$work/cwd" && env PATH="$stubs:$PATH" ZQ_SYSTEM_ROOT="$work/root" ZQ_BUILD_DIR="$work/build" \
     ZQ_BUILD32_DIR="$work/build32" ZQ_FUZZ_BUILD_DIR="$work/build-fuzz" timeout 120 "$@" > "$work/out" 2> "$work/err")
}
check() {
  local what=$1 status=$2
  [ "$status" -eq 0 ] && ok || fail "$what: exit status $status"
  if [ -e "$work/called" ]; then
    fail "$what ran $(head -n 1 "$work/called")"
    rm -f "$work/called"
  fi
  grep -qi '^usage:' "$work/out" && ok || fail "$what: no usage line: $(head -c 200 "$work/out")"
  [ ! -s "$work/err" ] && ok || fail "$what wrote to stderr: $(head -c 200 "$work/err")"
  [ -z "$(ls -A "$work/cwd")" ] && ok || fail "$what wrote $(ls -A "$work/cwd" | head -3 | tr '\n' ' ')where it ran"
  [ -z "$(ls -A "$work/root")" ] && ok || fail "$what touched the system root: $(ls -A "$work/root" | head -3 | tr '\n' ' ')"
  for made in build build32 build-fuzz; do
    [ ! -e "$work/$made" ] && ok || { fail "$what made $made"; rm -rf "${work:?}/$made"; }
  done
}

for rel in "${scripts[@]}"; do
  case "$rel" in
    scripts/*.sh) continue ;;
    *.py) runner=$python ;;
    *) runner=bash ;;
  esac
  for ask in --help -h; do
    run "$runner" "$top/$rel" "$ask"
    check "$rel $ask" $?
  done
done
for rel in "${programs[@]}"; do
  if [ ! -x "$build/$rel" ]; then
    fail "$build/$rel is not built"
    continue
  fi
  for ask in --help -h; do
    run "$build/$rel" "$ask"
    check "$rel $ask" $?
  done
done

# Asked for its version, every program prints it (exit status 0, one line
# "NAME X.Y.Z") or refuses the option (a line on standard error, another exit
# status), and does nothing else.
for rel in "${programs[@]}"; do
  [ -x "$build/$rel" ] || continue
  run "$build/$rel" --version
  status=$?
  if [ "$status" -eq 0 ]; then
    grep -Eqx '[a-z]+ [0-9]+\.[0-9]+\.[0-9]+' "$work/out" && ok || fail "$rel --version: no version line: $(head -c 200 "$work/out")"
  else
    [ -s "$work/err" ] && ok || fail "$rel --version: refused (exit status $status) without a word"
  fi
  [ -z "$(ls -A "$work/cwd")" ] && ok || fail "$rel --version wrote $(ls -A "$work/cwd" | head -3 | tr '\n' ' ')where it ran"
  [ -z "$(ls -A "$work/root")" ] && ok || fail "$rel --version touched the system root: $(ls -A "$work/root" | head -3 | tr '\n' ' ')"
done

report program-help
