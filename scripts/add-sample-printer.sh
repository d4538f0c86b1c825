#!/usr/bin/env bash
# Installs the sample driver on the system root named by ZQ_SYSTEM_ROOT, as the
# driver's installation would, and adds one printer of it:
#   bash scripts/add-sample-printer.sh NAME [--port PORT] [--line ink|page]
# The driver folder receives the data file ZQDRV.INI with the files it names
# (the models of the ink, page and third lines, the language data, the UI
# style template, the base configuration of each language), the printer
# interface module as the driver's module, the help module with its resource
# files, the settings-store, language and UI resource modules (the string
# module once per language), the PNG job
# output module with its rasterising engine, and the binary resource file made
# from samples/driver/ZQDemo.tables; the models, the style template and the
# site's configuration delta go into the driver's data folder too. The printer
# is added on PORT (default FILE:) with a device-property record of the
# product line (default ink). The build in build/ (or ZQ_BUILD_DIR) provides
# the modules; installing again refreshes the files, each put in whole beside
# the printers at work, and when it brings other models it upgrades the
# driver, so that the printers there read them too. Installations on one root
# wait for each other, and one that fails takes its printer away again. An ink
# printer also gets the status monitor's stand-ins with a record naming its
# program, and the status the sample printer answers.
set -euo pipefail
# What is installed into the machine is its owner's alone, as the machine's
# own files are.
umask 077
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$top/build}
zqspool="$build/tools/zqspool/zqspool"

fail() { echo "add-sample-printer: $*" >&2; exit 1; }
# A command that writes files ends the installation with one line of its own
# when it fails: that the disk is full, or its first complaint. It runs in the
# C locale, so that its complaints are read as written.
writing_failed() {
  local said=$1 into=$2
  case "$said" in
    *"No space left on device"* | *"Disk quota exceeded"*)
      fail "the disk is full: there is no room left for the driver's files in $into (make room and install again)" ;;
  esac
  fail "cannot write the driver's files into $into: ${said%%$'\n'*}"
}
# put COMMAND... DESTINATION: runs a command that writes into its last argument.
put() {
  local said
  said=$(LC_ALL=C "$@" 2>&1 >/dev/null) && return 0
  writing_failed "$said" "$(dirname -- "${!#}")"
}
# put_out FILE COMMAND...: runs a command whose output is the file.
put_out() {
  local file=$1 said
  shift
  said=$(LC_ALL=C "$@" 2>&1 >"$file") && return 0
  writing_failed "$said" "$(dirname -- "$file")"
}
usage="usage: scripts/add-sample-printer.sh NAME [--port PORT] [--line ink|page]
Installs the sample driver on ZQ_SYSTEM_ROOT and adds the printer NAME of
the product line (default ink) on PORT (default FILE:)."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
[ $# -ge 1 ] && [ "${1#--}" = "$1" ] || fail "usage: add-sample-printer.sh NAME [--port PORT] [--line ink|page]"
name=$1
shift
port=FILE:
line=ink
while [ $# -gt 0 ]; do
  case "$1" in
    --port) [ $# -ge 2 ] || fail "--port needs a value"; port=$2; shift 2 ;;
    --line) [ $# -ge 2 ] || fail "--line needs a value"; line=$2; shift 2 ;;
    *) fail "unknown option $1 (--port PORT, --line ink|page)" ;;
  esac
done
case "$line" in
  ink) line_code=1 ;;
  page) line_code=2 ;;
  *) fail "the line must be ink or page, not '$line'" ;;
esac
[ -n "${ZQ_SYSTEM_ROOT:-}" ] || fail "ZQ_SYSTEM_ROOT names no system root (zqspool init makes one)"
[ ! -e "$ZQ_SYSTEM_ROOT" ] || [ -d "$ZQ_SYSTEM_ROOT" ] || fail "system root $ZQ_SYSTEM_ROOT is not a folder"
[ -d "$ZQ_SYSTEM_ROOT" ] || fail "system root $ZQ_SYSTEM_ROOT does not exist (run 'zqspool init')"
[ -x "$zqspool" ] || fail "$zqspool is not built (scripts/build.sh builds it)"

driver_name="ORVIX Universal Driver"
driver_dir="$ZQ_SYSTEM_ROOT/c/Windows/System32/spool/drivers/x64/3"
data_file='C:\Windows\System32\spool\drivers\x64\3\ZQDRV.INI'
samples="$top/samples/driver"
driver_rel="c/Windows/System32/spool/drivers/x64/3"
data_rel="c/ProgramData/ORVIX/$driver_name"

# Built library -> the name the data file gives it.
modules=(
  "libZQUnivDDI64.so:libZQUnivDDI64.so"
  "libzqaudf.so:libZQAUDF01.so"
  "libzqlmw.so:libZQLMW.so"
  "libzquires.so:libZQUIRES.so"
  "libzquires.so:libZQUIRES_1033.so"
  "libzquicres.so:libZQUICRES.so"
  "libzquiptres.so:libZQUIPTRES.so"
  "libzqhelpm.so:libZQHELPM.so"
  "libZQUmrPng64.so:libZQUmrPng64.so"
  "libzqrasterengine.so:libzqrasterengine.so"
  "libzqextmodule.so:libZQTELMU.so"
)
monitor_files=(libzqstminfo.so libzqstmcomm.so zqstmmonitor)
sample_files=(ZQCFGXI.XML ZQCFGXP.XML ZQCFGXL.XML ZQLMW.DAT ZQUSTX.XML ZQDELTA.XML ZQDemo.tables make-resource-file.sh)
sources=("$top/scripts/add-sample-printer.sh")
for pair in "${modules[@]}"; do
  built="$build/lib/${pair%%:*}"
  [ -f "$built" ] || fail "$built is not built (scripts/build.sh builds it)"
  sources+=("$built")
done
if [ "$line" = ink ]; then
  for file in "${monitor_files[@]}"; do
    [ -f "$build/lib/$file" ] || fail "$build/lib/$file is not built (scripts/build.sh builds it)"
  done
fi
for file in "${monitor_files[@]}"; do [ -f "$build/lib/$file" ] && sources+=("$build/lib/$file"); done
for file in "${sample_files[@]}"; do sources+=("$samples/$file"); done

# Every installation copies the same files, so they are put together once, in
# the layout of a system root, in a folder of the build named after the files
# they come from (path, inode, size and time of each: a rebuilt module or an
# edited sample makes a new one); an installation then copies that folder in
# one go. Made in a scratch folder and renamed into place, so that parallel
# installations never see half of one; one that lost the race uses the other's.
stage_files() {
  local stage=$1 driver data language model help
  driver="$stage/common/$driver_rel"
  data="$stage/common/$data_rel"
  put mkdir -p "$driver" "$data" "$stage/ink/$driver_rel" "$stage/ink/stminfo" "$stage/ink/stmcomm" "$stage/ink/stmmonitor"
  for pair in "${modules[@]}"; do
    put cp "$build/lib/${pair%%:*}" "$driver/${pair#*:}"
  done
  for file in ZQCFGXI.XML ZQCFGXP.XML ZQCFGXL.XML ZQLMW.DAT ZQUSTX.XML; do
    put cp "$samples/$file" "$driver/"
  done
  for model in ZQCFGXI.XML ZQCFGXP.XML ZQCFGXL.XML ZQUSTX.XML ZQDELTA.XML; do
    put cp "$samples/$model" "$data/"
  done
  # The base configuration of every language the language module offers,
  # which a queue's configuration difference is taken against, and the UI
  # string module of that language, without which the sheets of a user who
  # chose it cannot open (the sample's texts are the same in every language).
  languages=$(sed -n 's/^List=\([0-9,]*\)\r\?$/\1/p' "$samples/ZQLMW.DAT" | head -n 1)
  [ -n "$languages" ] || fail "$samples/ZQLMW.DAT lists no languages"
  for language in ${languages//,/ }; do
    for model in ZQCFGXI ZQCFGXP ZQCFGXL; do
      put cp "$samples/$model.XML" "$driver/${model}_$language.XML"
    done
    put cp "$build/lib/libzquires.so" "$driver/libZQUIRES_$language.so"
  done
  # The help module's resource files (the help module only needs them present).
  for help in ZQHELPRES.DLL ZQHELPRES_1033.DLL; do
    put_out "$driver/$help" echo "help resources of the sample driver"
  done
  put bash "$samples/make-resource-file.sh" "$samples/ZQDemo.tables" "$driver/ZQDemo.res"
  # The status monitor of the ink line, as its own installation leaves it: the
  # monitor-information library, the communication library and the monitor
  # program under the names the monitor record gives, and the record itself.
  # The sample printer stands on a local channel that takes commands at once
  # and answers a fresh status with its state (ready), the duplex unit fitted,
  # page counters 1000 and 1300, printer ID 42 and the paper of its tray.
  local lib="$build/lib"
  if [ -f "$lib/libzqstminfo.so" ] && [ -f "$lib/libzqstmcomm.so" ] && [ -f "$lib/zqstmmonitor" ]; then
    put cp "$lib/libzqstminfo.so" "$stage/ink/$driver_rel/libZQSTM64.so"
    put cp "$lib/libzqstmcomm.so" "$stage/ink/$driver_rel/ZQSTMCOM.DLL"
    put cp "$lib/zqstmmonitor" "$stage/ink/$driver_rel/ZQSTMMAIN"
  fi
  put_out "$stage/ink/stminfo/kind3" \
    printf 'ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\nZQSTMCOM.DLL\n'
  put_out "$stage/ink/stmcomm/channel2" echo 0
  # "@BDC ST2", CR LF, the little-endian length of the fields plus its own two
  # bytes (36), then the fields: printer state (1) ready (4); status word (40)
  # duplex unit fitted (0x2); page counters (54) 1000 and 1300; printer ID (27)
  # 42; the paper of the automatically selected tray (63): source 7
  # (big-endian), plain paper (1), Letter (1), unit 0, 215.9 x 279.4 mm
  # (little-endian tenths).
  put_out "$stage/ink/stmmonitor/reply" \
    printf '@BDC ST2\r\n\x24\x00''\x01\x01\x04''\x28\x04\x02\x00\x00\x00''\x36\x08\xe8\x03\x00\x00\x14\x05\x00\x00''\x1b\x01\x2a''\x3f\x0a\x01\x00\x07\x00\x01\x00\x6f\x08\xea\x0a'
}
read -r key _ < <(stat -L -c '%n %i %s %.9Y' "${sources[@]}" | cksum) || true
[ -n "${key:-}" ] || fail "cannot read the files the driver is installed from"
stages="$build/sample-driver"
scratch=""
copy=""
record=""
request=""
# The printer this installation added, taken away again should the
# installation not end whole: no printer is left listed without its records.
# While add-printer runs, the name it is adding: a signal that stops both
# leaves that printer unfinished, and it is taken away then too.
added=""
adding=""
# Whether `zqspool list` names the printer as one whose installation did not
# finish.
unfinished() {
  local printer _driver _port _jobs state
  while IFS=$'\t' read -r printer _driver _port _jobs state; do
    [ "${printer,,}" != "${1,,}" ] || [ "${state%%:*}" != unfinished ] || return 0
  done < <("$zqspool" list 2>/dev/null)
  return 1
}
# Whether `zqspool list` names the printer at all.
listed() {
  local printer _rest out
  out=$("$zqspool" list 2>/dev/null) || return 0
  while IFS=$'\t' read -r printer _rest; do
    [ "${printer,,}" != "${1,,}" ] || return 0
  done <<<"$out"
  return 1
}
# Ends the installation of the printer it added with one line: what failed,
# or, when the printer is not there any more, that someone deleted it while
# it was being installed (nothing of it is then left to take away).
fail_installing() {
  if [ -n "$added" ] && ! listed "$added"; then
    added=""
    fail "the printer $name was deleted while it was being installed; nothing of it is left (install it again to have it)"
  fi
  fail "$@"
}
on_exit() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -z "$added" ] && [ -n "$adding" ] && unfinished "$adding"; then
    added=$adding
  fi
  if [ "$status" -ne 0 ] && [ -n "$added" ]; then
    "$zqspool" delete-printer "$added" >/dev/null 2>&1 || ! listed "$added" ||
      echo "add-sample-printer: the printer $added is left half installed (zqspool delete-printer removes it)" >&2
  fi
  rm -rf ${scratch:+"$scratch"} ${copy:+"$copy"} ${record:+"$record"} ${request:+"$request"}
  exit "$status"
}
trap on_exit EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if ! mkdir -p "$stages" 2>/dev/null || [ ! -w "$stages" ]; then
  # A build this user cannot write to: the files are put together for this
  # installation only.
  scratch=$(mktemp -d)
  stages=$scratch
fi
stage="$stages/$key"
# Installations that copy from a folder of put-together files hold a shared
# lock on the folders until their copies are made; the folders of files that
# have changed since are taken away only while no installation holds it, so
# none loses the folder it copies from (installations of other builds of the
# same tree, or of changed samples, make folders of their own beside it).
exec {stages_fd}>>"$stages/.lock" || fail "cannot open the lock $stages/.lock"
flock -s "$stages_fd" || fail "cannot take the lock $stages/.lock"
if [ ! -d "$stage/common" ]; then
  new=$(mktemp -d "$stages/.new.XXXXXX")
  [ -n "$scratch" ] || scratch=$new
  stage_files "$new"
  if mv -T "$new" "$stage" 2>/dev/null; then
    if flock -x -n "$stages_fd"; then
      for old in "$stages"/*; do
        [ "$old" = "$stage" ] || rm -rf "$old"
      done
    fi
    # A lock that could not be made exclusive may have been let go on the way.
    flock -s "$stages_fd" || fail "cannot take the lock $stages/.lock"
  fi
  [ -d "$stage/common" ] || fail "cannot put the driver's files together in $stage"
fi

# Installations on one system root wait for each other: each holds the lock
# on a file of the root from its first file to its printer's last record, so
# that no two write the same files or the data file at once and each printer
# is made from its own line's data file.
lock="$ZQ_SYSTEM_ROOT/.add-sample-printer.lock"
exec {lock_fd}>>"$lock" || fail "cannot open the installation lock $lock"
flock "$lock_fd" || fail "cannot take the installation lock $lock"
# Copies an installation that was killed on its way left behind.
rm -rf "$ZQ_SYSTEM_ROOT"/.add-sample-printer.new.* "$driver_dir"/.ZQDRV.INI.*
# And printers of the sample driver it left unfinished: taken away (one of
# this installation's name is then made anew below).
while IFS=$'\t' read -r printer driver _ _ state; do
  [ "$driver" = "driver=$driver_name" ] && [ "${state%%:*}" = unfinished ] || continue
  "$zqspool" delete-printer "$printer" >/dev/null ||
    fail "cannot remove the printer $printer, whose installation did not finish"
  echo "add-sample-printer: removed the printer $printer, whose installation had not finished" >&2
done < <("$zqspool" list 2>/dev/null || true)

# Puts the files of a folder laid out as a system root into the root: copied
# first into a folder of the root (the same file system), then each renamed
# over the installed one. A process that loads an installed file at any
# moment, as a printer at work does, gets the old file or the new one, whole;
# one that has the old one loaded keeps it.
install_files() {
  local folder target
  copy=$(mktemp -d "$ZQ_SYSTEM_ROOT/.add-sample-printer.new.XXXXXX")
  put cp -r "$1/." "$copy/"
  while IFS= read -r -d '' folder; do
    target=$ZQ_SYSTEM_ROOT${folder#"$copy"}
    put mkdir -p "$target"
    find "$folder" -mindepth 1 -maxdepth 1 -type f -exec mv -f -t "$target" {} +
  done < <(find "$copy" -type d -print0)
  rm -rf "$copy"
  copy=""
}
# Printers there already keep their own copies of the models, made from the
# files installed when each was added. When this installation brings models of
# another make, the driver is installed again over itself (an upgrade), so
# that each of its printers makes its copies again from the new models if
# they are of a later version, and converts what users kept under the earlier
# ones.
models_changed=""
for staged in "$stage/common/$driver_rel"/ZQCFGX*.XML; do
  installed="$driver_dir/${staged##*/}"
  if [ -f "$installed" ] && ! cmp -s "$staged" "$installed"; then models_changed=1; fi
done
install_files "$stage/common"
# An ink printer also gets the status monitor's stand-ins and its records.
if [ "$line" = ink ]; then install_files "$stage/ink"; fi
# The put-together files are all copied: the folder may go.
exec {stages_fd}>&-

# The sample data file, with the names of the rendering modules and of the
# resource file that the rendering core reads from it, and the printer
# category new queues start from set to the printer's line, so that the
# installation of the queue makes the records of that line (the device
# properties and the queue's default settings).
sample_data_file() {
  sed -e '/^\[CommonDrvInfo\]/a PNGUMRModule=libZQUmrPng64.so\nIMMDModule=libzqrasterengine.so' \
      -e "s/^DefPrnCategory=.*/DefPrnCategory=$line_code/" "$samples/ZQDRV.INI" &&
    printf '\n[DependDrvInfo]\nBinaryResFileID000=ZQDemo.res\n'
}
copy=$(mktemp "$driver_dir/.ZQDRV.INI.XXXXXX")
put_out "$copy" sample_data_file
mv -f "$copy" "$driver_dir/ZQDRV.INI"
copy=""

drivers_key='HKLM\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3'
if [ -n "$models_changed" ] && "$zqspool" reg query "$drivers_key\\$driver_name" >/dev/null 2>&1; then
  "$zqspool" upgrade-driver "$driver_name" --data-file "$data_file" --driver-path ZQUnivDDI64.dll \
    --config-file ZQUnivDDI64.dll >/dev/null || fail "cannot upgrade the installed $driver_name"
fi

# A printer of that name that is there already is never taken away (the
# spooler compares printer names without regard to case).
listed=$("$zqspool" list) || fail "cannot list the printers of $ZQ_SYSTEM_ROOT"
existed=""
while IFS=$'\t' read -r printer _; do
  [ "${printer,,}" != "${name,,}" ] || existed=1
done <<<"$listed"
# add-printer that refuses leaves no printer; one that was killed on its way
# may have left it half made.
status=0
[ -n "$existed" ] || adding=$name
"$zqspool" add-printer "$name" --driver "$driver_name" --port "$port" --data-file "$data_file" \
  --driver-path ZQUnivDDI64.dll --config-file ZQUnivDDI64.dll || status=$?
if [ "$status" -eq 0 ] || { [ "$status" -ge 128 ] && [ -z "$existed" ]; }; then added=$name; fi
adding=""
[ "$status" -eq 0 ] || exit "$status"

# The device-property record that the installation wrote names the printer's
# product line (u16 at byte 70); only that field is changed, should it name
# another line.
record=$(mktemp)
said=$("$zqspool" get-data "$name" ZQDeviceProperty 2>&1 >"$record") || {
  if [ -n "$said" ] && listed "$name"; then echo "$said" >&2; fi
  fail_installing "the installation of $name wrote no device-property record"
}
# The record comes as hexadecimal bytes; the shell rewrites the two of the
# line and writes the bytes back (no interpreter to start per printer).
read -r -d '' -a bytes <"$record" || true
[ ${#bytes[@]} -ge 72 ] || fail "the device-property record of ${#bytes[@]} bytes has no product line"
for byte in "${bytes[@]}"; do
  [[ "$byte" =~ ^[0-9a-fA-F]{1,2}$ ]] || fail "the device-property record of $name holds '$byte', not a hexadecimal byte"
done
printf -v 'bytes[70]' '%02x' $((line_code & 255))
printf -v 'bytes[71]' '%02x' $((line_code >> 8))
printf -v escaped '\\x%s' "${bytes[@]}"
printf "$escaped" >"$record" || fail "cannot set the product line of $name"
said=$("$zqspool" set-data "$name" ZQDeviceProperty --binary-file "$record" 2>&1 >/dev/null) || {
  if [ -n "$said" ] && listed "$name"; then echo "$said" >&2; fi
  fail_installing "cannot set the product line of $name"
}

# The ink line's monitor stores the status of a printer it watches from the
# start, so the paper dialogs show the tray's paper before any refresh: its
# program answers one refresh request for the new printer.
if [ "$line" = ink ]; then
  # The request file is UTF-16 with its byte-order mark.
  request="$ZQ_SYSTEM_ROOT/c/zqsamplestatus.req"
  status_request() {
    printf '\xff\xfe' &&
      printf '/BSR /P "%s" /RP "SOFTWARE\\ORVIX\\PRINTER\\%s\\%s"' "$name" "$driver_name" "$name" |
      iconv -f UTF-8 -t UTF-16LE
  }
  put_out "$request" status_request
  "$driver_dir/ZQSTMMAIN" /FU 'C:\zqsamplestatus.req' >/dev/null ||
    fail_installing "the status monitor stored no status for $name"
  rm -f "$request"
  request=""
fi
added=""
echo "sample driver installed in $driver_dir; printer $name ($line line) on $port"
