#!/usr/bin/env bash
# The x86 twins are built from the same sources: every header that pins a
# record layout with static_assert must also hold in a 32-bit build. The twin
# tree (build32/) compiles the headers of what the twins link; this check also
# holds the others (the PrintTicket provider, the configuration API, the port
# monitor and its UI) to it, in seconds.
set -euo pipefail
usage="usage: scripts/check-records-m32.sh
Compiles every header that pins a record layout with static_assert for
i386 (-m32), one compiler run a header. It takes no arguments."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
if [ $# -gt 0 ]; then
  echo "check-records-m32: unknown argument '$1': it takes none (--help says what it does)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t headers < <(git ls-files -co --exclude-standard -- '*.h' | xargs -r grep -l 'static_assert' || true)
[ ${#headers[@]} -eq 0 ] && exit 0
inc=(-I"$top")
# One compiler run a header (each header must stand alone), as many at once
# as the machine has cores.
check_one() {
  echo "#include \"$1\"" | g++ -std=c++20 -m32 -fsyntax-only "${inc[@]}" -x c++ - ||
    { echo "m32 layout check failed: $1" >&2; return 1; }
}
jobs=$(nproc)
failed=0
running=0
for h in "${headers[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  check_one "$h" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || exit 1
echo "m32 layout check: ${#headers[@]} headers hold"
