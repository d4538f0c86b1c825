#!/usr/bin/env bash
# Writes the records of tests/data/kept with the sample driver of the tree in
# which it runs, as users and applications kept them under that tree's sample
# models (those of version 3, which numbered two-sided printing 1 long edge, 2
# short edge, and named the binding edge on the paper: 0 left, 1 top, 2 right):
#   bash make-records.sh OUT-DIR
# from the top of such a tree, built with scripts/build.sh. Each record is made
# by a user of its own through the printers' sheets, as a person would:
#   <line>-preferences.devmode  a user's printing preferences (the level-9
#                               DEVMODE the spooler keeps sealed for the user)
#   <line>-kept.devmode         the document's DEVMODE an application kept
#   <line>-default.devmode      settings for the printer's default DEVMODE
#   ZQUCFB.BIN                  the driver's user data file with two presets
#   *.settings                  the settings listing of each record there
set -euo pipefail
top=$(pwd)
out=${1:?usage: make-records.sh OUT-DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
zq=$build/tools/zqspool/zqspool
export ZQ_SYSTEM_ROOT=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$ZQ_SYSTEM_ROOT" "$work"' EXIT

# The level-8 or level-9 DEVMODE of a printer, as the spooler hands it out.
cat >"$work/dump.cpp" <<'CPP'
#include <cstdio>
#include <string>
#include <vector>
#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"
int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string printer = argv[1];
    std::u16string name(printer.begin(), printer.end());
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        return 3;
    DWORD needed = 0;
    GetPrinterW(handle, std::stoul(argv[2]), nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed == 0 || !GetPrinterW(handle, std::stoul(argv[2]), record.data(), needed, &needed))
        return 4;
    const DEVMODEW* devMode = reinterpret_cast<const PRINTER_INFO_9W*>(record.data())->pDevMode;
    FILE* file = devMode ? std::fopen(argv[3], "wb") : nullptr;
    if (!file)
        return 5;
    std::fwrite(devMode, 1, devMode->dmSize + devMode->dmDriverExtra, file);
    return std::fclose(file) == 0 ? 0 : 6;
}
CPP
g++ -std=c++20 -I"$top" "$work/dump.cpp" -o "$work/dump" -L"$build/lib" -lzqplatform -Wl,-rpath,"$build/lib"

"$zq" init >/dev/null
export ZQ_USER=root
bash scripts/add-sample-printer.sh Ink --line ink >/dev/null
bash scripts/add-sample-printer.sh Page --line page >/dev/null

as() { local user=$1; shift; ZQ_USER=$user "$zq" "$@" >/dev/null; }
listing() { ZQ_USER=$1 "$zq" settings "$2" --devmode "$3" >"${3%.devmode}.settings"; }

# Preferences: Ink two-sided on the short edge, Page on the long edge bound on
# the right, both portrait.
as pat properties Ink --page 3 --select 1203=3 --ok
as pat properties Page --page 3 --select 1203=1 --ok
as pat properties Page --click 1405 --ok
for line in Ink Page; do
  ZQ_USER=pat "$work/dump" "$line" 9 "$out/${line,,}-preferences.devmode"
  listing pat "$line" "$out/${line,,}-preferences.devmode"
done

# Kept by an application: Ink landscape on the short edge (the edge the sheet
# then binds on reads "Right edge"), Page landscape as a booklet on the long
# edge.
as kim properties Ink --click 1013 --ok
as kim properties Ink --page 3 --select 1203=3 --ok
as kim properties Page --click 1013 --ok
as kim properties Page --page 3 --select 1203=2 --ok
for line in Ink Page; do
  ZQ_USER=kim "$zq" devmode document "$line" --out "$out/${line,,}-kept.devmode" >/dev/null
  listing kim "$line" "$out/${line,,}-kept.devmode"
done

# For the printers' defaults: Ink landscape at 2 pages a sheet on the long
# edge bound on the right, Page portrait at 2 pages a sheet on the short edge
# (the edge then reads "Right edge"); at 2 pages a sheet the two-sided list
# has no booklet entries.
as lee properties Ink --click 1013 --ok
as lee properties Ink --page 3 --select 1201=1 --ok
as lee properties Ink --page 3 --select 1203=1 --ok
as lee properties Ink --click 1405 --ok
as lee properties Page --page 3 --select 1201=1 --ok
as lee properties Page --page 3 --select 1203=2 --ok
for line in Ink Page; do
  ZQ_USER=lee "$work/dump" "$line" 9 "$out/${line,,}-default.devmode"
  listing lee "$line" "$out/${line,,}-default.devmode"
done

# Presets in the driver's user data file: "Short edge" saved on Ink (portrait),
# "Landscape short edge" saved on Page.
as ann properties Ink --page 3 --select 1203=3 --ok
as ann properties Ink --page 1 --click 1042 --text "1852=Short edge" --text "1853=kept" --click 1856 --ok
as bea properties Page --click 1013 --ok
as bea properties Page --page 3 --select 1203=3 --ok
as bea properties Page --page 1 --click 1042 --text "1852=Landscape short edge" --text "1853=kept" --click 1856 --ok
cp "$(find "$ZQ_SYSTEM_ROOT" -name ZQUCFB.BIN | head -n 1)" "$out/ZQUCFB.BIN"
ZQ_USER=ann "$zq" presets Ink >"$out/presets.listing"
