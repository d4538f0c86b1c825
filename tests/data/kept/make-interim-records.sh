#!/usr/bin/env bash
# Writes the interim-* records of tests/data/kept with the sample driver of the
# tree in which it runs, as users and applications kept them under the sample
# models that already numbered as version 4 (two-sided printing 1 on, 2
# booklet, the edge turned over on in 117; the binding edge 0 left, 1 right,
# 2 top as the page is read) but were still marked version 3, and neither kept
# the binding edge across layout changes nor had the rotation function 32:
#   bash make-interim-records.sh OUT-DIR
# from the top of such a tree, built with scripts/build.sh. Each record is made
# by a user of its own through the printers' sheets:
#   interim-ink-kept.devmode   Ink, portrait, "Short edge" (bound at the top),
#                              the document's DEVMODE an application kept
#   interim-page-kept.devmode  Page, portrait, "Booklet, long edge" bound on
#                              the right, kept by an application
#   interim-ZQUCFB.BIN         the driver's user data file with the preset
#                              "Interim short edge" saved on Ink (portrait)
#   interim-*.settings         the settings listing of each DEVMODE there
set -euo pipefail
top=$(pwd)
out=${1:?usage: make-interim-records.sh OUT-DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
zq=$build/tools/zqspool/zqspool
export ZQ_SYSTEM_ROOT=$(mktemp -d)
trap 'rm -rf "$ZQ_SYSTEM_ROOT"' EXIT

"$zq" init >/dev/null
export ZQ_USER=root
bash scripts/add-sample-printer.sh Ink --line ink >/dev/null
bash scripts/add-sample-printer.sh Page --line page >/dev/null

as() { local user=$1; shift; ZQ_USER=$user "$zq" "$@" >/dev/null; }
kept() {
  local user=$1 printer=$2 file=$3
  as "$user" devmode document "$printer" --out "$out/$file"
  ZQ_USER=$user "$zq" settings "$printer" --devmode "$out/$file" >"$out/${file%.devmode}.settings"
}

as kim properties Ink --page 3 --select 1203=2 --ok
kept kim Ink interim-ink-kept.devmode
as lee properties Page --page 3 --select 1203=3 --ok
as lee properties Page --click 1404 --ok
kept lee Page interim-page-kept.devmode

as ann properties Ink --page 3 --select 1203=2 --ok
as ann properties Ink --page 1 --click 1042 --text "1852=Interim short edge" --text "1853=kept" --click 1856 --ok
cp "$(find "$ZQ_SYSTEM_ROOT" -name ZQUCFB.BIN | head -n 1)" "$out/interim-ZQUCFB.BIN"
