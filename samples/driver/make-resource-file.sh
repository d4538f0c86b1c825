#!/usr/bin/env bash
# Writes a driver's binary resource file from its readable table source
# (ZQDemo.tables beside this script describes the lines):
#   make-resource-file.sh TABLES OUTPUT
# The file is little-endian: a 32-byte header, a directory of 28-byte table
# entries from byte 32, then the records of each table. Only bash is needed.
set -euo pipefail
usage="usage: samples/driver/make-resource-file.sh TABLES OUTPUT
Writes the driver's binary resource file OUTPUT from the table source TABLES
(samples/driver/ZQDemo.tables describes the lines)."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
if [ $# -ne 2 ]; then
  echo "$usage" >&2
  exit 2
fi
source_file=$1
output=$2

# Table type, record size and the kind's line word, in file order.
kinds=(media paper source hairline)
declare -A table_type=([media]=3000 [paper]=3010 [source]=3020 [hairline]=3070)
declare -A record_size=([media]=62 [paper]=128 [source]=32 [hairline]=4)
# Where the second number of a line goes: as text and/or as a 16-bit number.
declare -A text_at=([media]=20 [paper]=72)
declare -A number_at=([media]=52 [paper]=108 [source]=14 [hairline]=2)

readonly header_size=32 entry_size=28
readonly format_value=1 paper_layout_128=1

fail() {
  echo "$source_file:$1: $2" >&2
  exit 1
}

is_u16() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 5 ] && [ "$1" -le 65535 ]; }

# Records of each kind, as "id value" pairs in source order.
declare -A records=([media]="" [paper]="" [source]="" [hairline]="")
declare -A seen=()
line_no=0
while IFS= read -r line || [ -n "$line" ]; do
  line_no=$((line_no + 1))
  line=${line%%#*}
  read -r kind id value _ <<<"$line" || true
  [ -n "${kind:-}" ] || continue
  [ -n "${table_type[$kind]:-}" ] || fail "$line_no" "unknown table '$kind' (one of: ${kinds[*]})"
  is_u16 "${id:-}" || fail "$line_no" "id '${id:-}' is not a number from 0 to 65535"
  is_u16 "${value:-}" || fail "$line_no" "value '${value:-}' is not a number from 0 to 65535"
  # The module takes the first record of an id: a second one would be dead.
  [ -z "${seen[$kind:$((10#$id))]:-}" ] || fail "$line_no" "$kind id $id given twice"
  seen[$kind:$((10#$id))]=1
  records[$kind]+="$((10#$id)) $((10#$value)) "
done <"$source_file"

# The bytes of the file being built, one number each.
bytes=()
put8() { bytes[$1]=$(($2 & 0xFF)); }
put16() { put8 "$1" "$2"; put8 $(($1 + 1)) $(($2 >> 8)); }
put32() { put16 "$1" $(($2 & 0xFFFF)); put16 $(($1 + 2)) $(($2 >> 16)); }
zeros() { local i; for ((i = $1; i < $1 + $2; i++)); do bytes[i]=0; done; }
put_text() {
  local at=$1 text=$2 i
  for ((i = 0; i < ${#text}; i++)); do
    put8 $((at + i)) "$(printf '%d' "'${text:i:1}")"
  done
}

table_count=${#kinds[@]}
offset=$((header_size + table_count * entry_size))
zeros 0 "$offset"
put16 0 "$format_value"
put16 2 "$table_count"
put16 12 "$paper_layout_128"

entry=$header_size
for kind in "${kinds[@]}"; do
  read -r -a pairs <<<"${records[$kind]}"
  count=$((${#pairs[@]} / 2))
  size=${record_size[$kind]}
  put32 "$entry" "${table_type[$kind]}"
  put32 $((entry + 8)) "$size"
  put16 $((entry + 12)) "$count"
  put32 $((entry + 16)) "$offset"
  for ((r = 0; r < count; r++)); do
    id=${pairs[2 * r]}
    value=${pairs[2 * r + 1]}
    zeros "$offset" "$size"
    put16 "$offset" "$id"
    put16 $((offset + ${number_at[$kind]})) "$value"
    if [ -n "${text_at[$kind]:-}" ]; then
      put_text $((offset + ${text_at[$kind]})) "$value"
    fi
    offset=$((offset + size))
  done
  entry=$((entry + entry_size))
done

# Written through a temporary file so that a failure leaves no half file.
tmp=$(mktemp "$output.XXXXXX")
trap 'rm -f "$tmp"' EXIT
printf "$(printf '\\%03o' "${bytes[@]}")" >"$tmp"
chmod 644 "$tmp"
mv "$tmp" "$output"
trap - EXIT
