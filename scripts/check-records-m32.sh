#!/usr/bin/env bash
# The x86 twins are built from the same sources: every header that pins a
# record layout with static_assert must also hold in a 32-bit build. The twin
# tree (build32/) compiles the headers of what the twins link; this check also
# holds the others (the PrintTicket provider, the configuration API, the port
# monitor and its UI) to it, in seconds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t headers < <(git ls-files -co --exclude-standard -- '*.h' | xargs -r grep -l 'static_assert' || true)
[ ${#headers[@]} -eq 0 ] && exit 0
inc=(-I"$top")
for h in "${headers[@]}"; do
  echo "#include \"$h\"" | g++ -std=c++20 -m32 -fsyntax-only "${inc[@]}" -x c++ - || { echo "m32 layout check failed: $h" >&2; exit 1; }
done
echo "m32 layout check: ${#headers[@]} headers hold"
