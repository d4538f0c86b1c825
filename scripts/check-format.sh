#!/usr/bin/env bash
# Checks C++ sources against the house style in .clang-format: the files given,
# or every tracked source of the tree. Names each file that is not formatted
# and fails; --fix formats them in place instead.
#
#   scripts/check-format.sh [--fix] [FILE...]
set -euo pipefail
usage="usage: scripts/check-format.sh [--fix] [FILE...]
Names each C++ source (the files given, or every tracked one) that differs
from .clang-format and fails; --fix formats them in place instead."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
for arg in "$@"; do
  case "$arg" in
    --fix) ;;
    -*) echo "check-format: unknown option '$arg' (scripts/check-format.sh --help)" >&2; exit 2 ;;
  esac
done
top=$(cd "$(dirname "$0")/.." && pwd)
clang_format=${CLANG_FORMAT:-clang-format}
fix=0
if [ "${1:-}" = "--fix" ]; then
    fix=1
    shift
fi

if ! command -v "$clang_format" > /dev/null; then
    echo "check-format: $clang_format not found (Debian package clang-format; scripts/setup.sh installs it)" >&2
    exit 2
fi
version=$("$clang_format" --version | grep -o 'version [0-9]*' | grep -o '[0-9]*$' || true)
if [ "$version" != "14" ]; then
    echo "check-format: the style is written for clang-format 14, this is ${version:-unknown}; results may differ" >&2
fi

if [ $# -gt 0 ]; then
    files=("$@")
else
    cd "$top"
    mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp')
fi
[ ${#files[@]} -eq 0 ] && exit 0
for f in "${files[@]}"; do
    if [ ! -f "$f" ]; then
        echo "check-format: no such file: $f" >&2
        exit 2
    fi
done
style="--style=file:$top/.clang-format"

if [ "$fix" -eq 1 ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 100 "$clang_format" -i "$style"
    exit 0
fi

# As many batches at once as there are cores, each reporting into a file of its
# own so that no two reports interleave.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
status=0
printf '%s\0' "${files[@]}" |
    xargs -0 -n 100 -P "$(nproc)" sh -c 'dir=$0 format=$1 style=$2; shift 2
                                     exec "$format" --dry-run --Werror "$style" "$@" 2> "$(mktemp -p "$dir")"' \
        "$reports" "$clang_format" "$style" || status=$?
report=$reports/all
cat "$reports"/tmp.* > "$report" 2> /dev/null || true
# Each place that differs is reported as "file:line:col: error: ..."; name each file once.
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' "$report" | uniq)
if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${unformatted[@]}"
    echo "check-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format" \
         "(scripts/check-format.sh --fix formats them)" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    cat "$report" >&2
    echo "check-format: clang-format failed" >&2
    exit 2
fi
echo "check-format: ${#files[@]} files formatted"
