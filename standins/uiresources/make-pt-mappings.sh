#!/usr/bin/env bash
# Writes the UI PrintTicket module's description and its mapping tables from
# the readable table (ptmappings.table beside this script describes the lines):
#   make-pt-mappings.sh TABLE OUTPUT_FOLDER
# The folder receives zquiptres.zqrc and one pt<TABLE>.bin per table: packed
# little-endian 8-byte entries {value, public name id, private name id,
# display name id}, in the order of the map lines. Only bash is needed.
set -euo pipefail
usage="usage: standins/uiresources/make-pt-mappings.sh TABLE OUTPUT_FOLDER
Writes zquiptres.zqrc and one pt<TABLE>.bin per table of TABLE into OUTPUT_FOLDER."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
if [ $# -ne 2 ]; then
  echo "$usage" >&2
  exit 2
fi
source_file=$1
output=$2

readonly first_table=19000 last_table=19019 unused_table=19016

fail() {
  echo "$source_file:$1: $2" >&2
  exit 1
}

is_u16() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 5 ] && [ "$1" -le 65535 ]; }
# Option names are Print Schema local names: letters, digits and underscores.
is_name() { [[ $1 =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]]; }

declare -A name_id=()   # text -> id
declare -A id_name=()   # id -> text
name_order=()
declare -A entries=()   # table -> "value public private display ..."
table_order=()
declare -A seen_value=()

line_no=0
while IFS= read -r line || [ -n "$line" ]; do
  line_no=$((line_no + 1))
  line=${line%%#*}
  read -r kind a b c d e extra <<<"$line" || true
  [ -n "${kind:-}" ] || continue
  case $kind in
  name)
    is_u16 "${a:-}" || fail "$line_no" "string id '${a:-}' is not a number from 0 to 65535"
    is_name "${b:-}" || fail "$line_no" "option name '${b:-}' is not a name of letters, digits and underscores"
    [ -z "${c:-}" ] || fail "$line_no" "a name line holds an id and one name"
    id=$((10#$a))
    [ -z "${id_name[$id]:-}" ] || fail "$line_no" "string id $id given twice"
    [ -z "${name_id[$b]:-}" ] || fail "$line_no" "name '$b' given twice"
    name_id[$b]=$id
    id_name[$id]=$b
    name_order+=("$id")
    ;;
  map)
    is_u16 "${a:-}" || fail "$line_no" "table id '${a:-}' is not a number"
    table=$((10#$a))
    { [ "$table" -ge $first_table ] && [ "$table" -le $last_table ] && [ "$table" -ne $unused_table ]; } ||
      fail "$line_no" "table id $table is not one of $first_table to $last_table (but $unused_table)"
    is_u16 "${b:-}" || fail "$line_no" "value '${b:-}' is not a number from 0 to 65535"
    value=$((10#$b))
    [ -n "${c:-}" ] && [ -n "${d:-}" ] && is_u16 "${e:-}" && [ -z "${extra:-}" ] ||
      fail "$line_no" "a map line holds: TABLE VALUE PUBLIC PRIVATE DISPLAY"
    public=0
    if [ "$c" != "-" ]; then
      public=${name_id[$c]:-}
      [ -n "$public" ] || fail "$line_no" "public name '$c' has no name line before it"
    fi
    private=${name_id[$d]:-}
    [ -n "$private" ] || fail "$line_no" "private name '$d' has no name line before it"
    # The provider takes the first entry of a value: a second one would be dead.
    [ -z "${seen_value[$table:$value]:-}" ] || fail "$line_no" "value $value given twice in table $table"
    seen_value[$table:$value]=1
    [ -n "${entries[$table]+set}" ] || table_order+=("$table")
    entries[$table]+="$value $public $private $((10#$e)) "
    ;;
  *)
    fail "$line_no" "unknown line '$kind' (name or map)"
    ;;
  esac
done <"$source_file"

mkdir -p "$output"
tmp_folder=$(mktemp -d "$output/.pt-mappings.XXXXXX")
trap 'rm -rf "$tmp_folder"' EXIT

write_table() {
  local table=$1 words number chunk escapes=""
  read -r -a words <<<"${entries[$table]}"
  for number in "${words[@]}"; do
    printf -v chunk '\\%03o\\%03o' $((number & 0xFF)) $((number >> 8))
    escapes+=$chunk
  done
  printf "$escapes" >"$tmp_folder/pt$table.bin"
}

{
  echo "# The UI PrintTicket module (UIPTResModule, path id 8): option names of the"
  echo "# PrintTicket keywords and their mapping tables (type 1000, 8-byte entries:"
  echo "# value, public name id, private name id, display name id)."
  echo "# Written by make-pt-mappings.sh from ptmappings.table: change that file."
  echo "language 0"
  for id in "${name_order[@]}"; do
    echo "string $id \"${id_name[$id]}\""
  done
  for table in "${table_order[@]}"; do
    echo "binary 1000 $table \"pt$table.bin\""
  done
} >"$tmp_folder/zquiptres.zqrc"

for table in "${table_order[@]}"; do
  write_table "$table"
done

chmod 644 "$tmp_folder"/*
mv "$tmp_folder"/* "$output"/
rm -rf "$tmp_folder"
trap - EXIT
