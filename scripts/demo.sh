#!/usr/bin/env bash
# The main job: builds the tree, starts the reference print-management server
# on a free loopback port, adds the sample printer on a port of the server port
# monitor, prints the sample document (text pages and an image) and shows
# where the pages arrived. The server is stopped however the script ends.
set -euo pipefail
usage="usage: scripts/demo.sh
Builds the demo (into build/, or ZQ_BUILD_DIR), starts zqserver on a free
loopback port, adds the sample printer on a port of the server port monitor
(on ZQ_SYSTEM_ROOT, or a new root under /tmp), prints the sample document and
shows where its pages arrived. It takes no arguments."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
if [ $# -gt 0 ]; then
  echo "demo: unknown argument '$1': demo.sh takes none (scripts/demo.sh --help says what it does)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
# Only what the demo runs and installs (the `demo` target), not the tests.
"$top/scripts/build.sh" demo >/dev/null

export ZQ_SYSTEM_ROOT=${ZQ_SYSTEM_ROOT:-$(mktemp -d /tmp/zq-demo.XXXXXX)}
# The monitor honours proxy settings; the server is on this machine.
export no_proxy=127.0.0.1${no_proxy:+,$no_proxy}
export NO_PROXY=127.0.0.1${NO_PROXY:+,$NO_PROXY}
zqspool="$build/tools/zqspool/zqspool"
zqserver="$build/bin/zqserver"
store=$(mktemp -d /tmp/zq-demo-server.XXXXXX)
printer="ORVIX Demo Printer"

server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# A port that is taken makes zqserver exit at once: try another one.
server_url=
for attempt in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  log="$store/server.out"
  "$zqserver" --listen "127.0.0.1:$port" --store "$store" >"$log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    if grep -q '^listening on ' "$log" 2>/dev/null; then
      server_url="$(sed -n 's/^listening on //p' "$log" | head -n1)/QuillonWeb"
      break 2
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  stop_server
done
if [ -z "$server_url" ]; then
  # The server's own line says why (a store folder it cannot write, ...).
  echo "demo: could not start zqserver on a loopback port${log:+: $(tail -n 1 "$log" 2>/dev/null)}" >&2
  exit 1
fi

echo "system root:  $ZQ_SYSTEM_ROOT"
echo "server:       $server_url (pages stored in $store)"
"$zqspool" init

"$zqspool" add-monitor Orvix_Quillon --library "$build/lib/libzqcpmon.so"
"$zqspool" add-port QUILLON1 --monitor Orvix_Quillon --url "$server_url"
# The sample driver (its data file, models, modules and the binary resource
# file with the paper, media, paper-source and hairline tables made from
# samples/driver/ZQDemo.tables) and the printer on the server's port.
bash "$top/scripts/add-sample-printer.sh" "$printer" --port QUILLON1
"$zqspool" list
echo
"$zqspool" print "$printer" "$top/samples/sample-document.txt" "$top/samples/sample-image.png" \
  --keep-spool "$store/job-record-stream.bin"

# PNG width and height are the big-endian words at bytes 16 and 20.
png_size() {
  local b
  b=($(od -An -tu1 -j16 -N8 "$1"))
  echo "$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] )) x $(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))"
}

echo
echo "pages received by the server:"
for job in "$store"/*/; do
  [ -f "$job/settings.json" ] || continue
  echo "  job folder $job"
  for page in "$job"page-*.png; do
    [ -e "$page" ] || continue
    echo "    $(basename "$page")  $(png_size "$page") dots, $(wc -c <"$page") bytes"
  done
  echo "    settings.json: $(head -c 300 "$job/settings.json")..."
  # The ids the driver's resource tables gave the job's paper, media and source.
  echo "    from the driver's tables: $(grep -o '"\(MediaSizeId\|MediaTypeId\|PaperSource\)":[^,}]*' "$job/settings.json" | tr '\n' ' ')"
done
echo "job record stream as spooled: $store/job-record-stream.bin ($(wc -c <"$store/job-record-stream.bin") bytes)"
echo "server requests: $store/requests.log"
