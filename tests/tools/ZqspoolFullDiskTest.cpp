// A full disk named as such: a print that runs out of room says the disk is
// full, and `list` still answers from a machine whose disk has no byte left.
// The disk is a small tmpfs mounted in a mount namespace of the test's own
// (unshare); where the host allows no such mount the test is skipped, saying
// why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/OwnMounts.h"
#include "tests/support/TestSupport.h"

namespace {

// What user-papers says of a printer without user paper sizes.
std::string NoUserPapers(const std::string& printer)
{
    return "no user paper sizes on " + printer +
           ": the driver's user data file, which every user of the driver shares, and the printer's administrator "
           "sizes hold none\n";
}

namespace fs = std::filesystem;

// Runs `body` in a mount namespace of the test's own, after it mounted a
// tmpfs of `size` at $disk (exit 77 when it cannot), made the system root on
// it and installed the sample printer `printer` of `line` there. The body
// finds zqspool as $zqspool and the folder of the results, outside the small
// disk, as $out; it unmounts the disk when done.
zq::test::ProcessResult RunOnSmallDisk(const fs::path& dir, const std::string& size, const std::string& printer,
                                       const std::string& line, const std::string& body)
{
    const std::string preamble = R"sh(
set -u
zqspool=$1 sample=$2 build=$3 out=$4 size=$5 printer=$6 line=$7
disk=$out/disk
mkdir -p "$disk"
if ! mount -t tmpfs -o size=$size,mode=0700 tmpfs "$disk" 2>"$out/mount.err"; then exit 77; fi
export ZQ_SYSTEM_ROOT=$disk/root
"$zqspool" init >/dev/null || exit 10
ZQ_BUILD_DIR=$build bash "$sample" "$printer" --line "$line" >/dev/null 2>"$out/install.err" || exit 11
)sh";
    const fs::path script = dir / "small-disk.sh";
    zq::test::WriteFileBytes(script, preamble + body);
    return zq::test::RunWithOwnMounts({"/bin/bash", script.string(), ZQSPOOL_PATH,
                                       ZQ_ROOT "/scripts/add-sample-printer.sh", ZQ_TEST_BUILD_DIR, dir.string(), size,
                                       printer, line});
}

// Why a test is skipped where the host allows no such mount.
std::string CouldNotMountWhy(const fs::path& dir, const zq::test::ProcessResult& run)
{
    return "a small disk cannot be mounted here: " + run.err + zq::test::ReadFileBytes(dir / "mount.err");
}

// What went wrong before the body of a run on a small disk.
std::string PreambleFailure(const fs::path& dir, const zq::test::ProcessResult& run)
{
    return run.err + zq::test::ReadFileBytes(dir / "install.err") + zq::test::ReadFileBytes(dir / "first.err");
}

constexpr char kScript[] = R"sh(
pages=""
for n in $(seq 1 40); do pages+="page $n"$'\f'; done
printf '%s' "$pages" >"$out/long.txt"
# A little room only: less than the job needs.
avail=$(df --output=avail -B1 "$disk" | tail -n 1)
fallocate -l $((avail - 256 * 1024)) "$disk/filler" || exit 12
"$zqspool" print Full "$out/long.txt" >/dev/null 2>"$out/print.err"
echo $? >"$out/print.rc"
# No byte left at all.
dd if=/dev/zero of="$disk/rest" bs=4096 2>/dev/null
dd if=/dev/zero of="$disk/last" bs=1 2>/dev/null
df --output=avail -B1 "$disk" | tail -n 1 | tr -d ' ' >"$out/avail"
"$zqspool" list >"$out/list.out" 2>"$out/list.err"
echo $? >"$out/list.rc"
"$zqspool" reg add 'HKLM\SOFTWARE\Full' Value --dword 1 >/dev/null 2>"$out/add.err"
echo $? >"$out/add.rc"
umount "$disk"
exit 0
)sh";

TEST(ZqspoolFullDiskTest, AFullDiskIsNamedAndListStillAnswers)
{
    zq::test::ScopedTempDir dir;
    const zq::test::ProcessResult run = RunOnSmallDisk(dir.path(), "160m", "Full", "page", kScript);
    if (zq::test::CouldNotMount(run))
        GTEST_SKIP() << CouldNotMountWhy(dir.path(), run);
    ASSERT_EQ(run.exitCode, 0) << PreambleFailure(dir.path(), run);
    auto result = [&](const char* name) { return zq::test::ReadFileBytes(dir.path() / name); };

    EXPECT_EQ(result("print.rc"), "1\n");
    EXPECT_NE(result("print.err").find("the disk is full"), std::string::npos) << result("print.err");
    EXPECT_EQ(result("avail"), "0\n");
    EXPECT_EQ(result("list.rc"), "0\n") << result("list.err");
    EXPECT_NE(result("list.out").find("Full"), std::string::npos) << result("list.out") << result("list.err");
    EXPECT_EQ(result("add.rc"), "1\n");
    EXPECT_NE(result("add.err").find("the disk is full"), std::string::npos) << result("add.err");
}

// What a failure for want of room made is taken back, and the failure names
// the full disk. Room is left at several levels, each leaving the command a
// different way through its work before the room runs out: add-printer of a
// second printer of the installed driver, then a long print. After each,
// with room again, the machine shows nothing of what failed.
constexpr char kTakenBackScript[] = R"sh(
data="$disk/root/c/ProgramData/ORVIX/ORVIX Universal Driver"
ls "$data" >"$out/data-before"
pages=""
for n in $(seq 1 40); do pages+="page $n"$'\f'; done
printf '%s' "$pages" >"$out/long.txt"
for left in 0 16 32 64 100 160 256; do
  rm -f "$disk/filler"
  avail=$(df --output=avail -B1 "$disk" | tail -n 1)
  fallocate -l $((avail - left * 1024)) "$disk/filler" || exit 12
  "$zqspool" add-printer Z --driver "ORVIX Universal Driver" --port FILE: >/dev/null 2>"$out/add-$left.err"
  echo $? >"$out/add-$left.rc"
  "$zqspool" print Full "$out/long.txt" >/dev/null 2>"$out/print-$left.err"
  echo $? >"$out/print-$left.rc"
  rm -f "$disk/filler"
  "$zqspool" list >"$out/list-$left.out" 2>&1
  "$zqspool" jobs Full >"$out/jobs-$left.out" 2>&1
  ls "$data" >"$out/data-$left"
  find "$disk/root/.machine/spool" -type f >"$out/spool-$left"
done
umount "$disk"
exit 0
)sh";

TEST(ZqspoolFullDiskTest, WhatFailedForWantOfRoomIsTakenBackAndTheFullDiskNamed)
{
    zq::test::ScopedTempDir dir;
    const zq::test::ProcessResult run = RunOnSmallDisk(dir.path(), "64m", "Full", "page", kTakenBackScript);
    if (zq::test::CouldNotMount(run))
        GTEST_SKIP() << CouldNotMountWhy(dir.path(), run);
    ASSERT_EQ(run.exitCode, 0) << PreambleFailure(dir.path(), run);
    auto result = [&](const std::string& name) { return zq::test::ReadFileBytes(dir.path() / name); };

    const std::string listed = "Full\tdriver=ORVIX Universal Driver\tport=FILE:\tjobs=0\n";
    for (const char* left : {"0", "16", "32", "64", "100", "160", "256"}) {
        SCOPED_TRACE(std::string(left) + " KB left");
        const std::string at = std::string("-") + left;
        // The printer is not made, and nothing the driver made for it stays.
        EXPECT_EQ(result("add" + at + ".rc"), "1\n");
        EXPECT_EQ(result("add" + at + ".err"), "zqspool: add-printer: Z: the disk is full (error 112)\n");
        EXPECT_EQ(result("list" + at + ".out"), listed);
        EXPECT_EQ(result("data" + at), result("data-before"));
        // The print fails naming the full disk, and its job went with it:
        // the next command finds no job and removes none.
        EXPECT_EQ(result("print" + at + ".rc"), "1\n");
        EXPECT_NE(result("print" + at + ".err").find("the disk is full"), std::string::npos)
            << result("print" + at + ".err");
        EXPECT_EQ(result("jobs" + at + ".out"), "no jobs on Full\n");
        EXPECT_EQ(result("spool" + at), "");
    }
}

// The print monitor's commands on a disk without a byte left say that the
// disk is full, as its commands on the spooler's own data do.
constexpr char kPortScript[] = R"sh(
"$zqspool" add-monitor Orvix_Quillon --library "$build/lib/libzqcpmon.so" >/dev/null 2>"$out/first.err" || exit 12
"$zqspool" add-port QP1 --monitor Orvix_Quillon --url http://127.0.0.1:9 >/dev/null 2>>"$out/first.err" || exit 13
dd if=/dev/zero of="$disk/rest" bs=4096 2>/dev/null
dd if=/dev/zero of="$disk/last" bs=1 2>/dev/null
"$zqspool" add-port QP2 --monitor Orvix_Quillon --url http://127.0.0.1:9 >/dev/null 2>"$out/add.err"
echo $? >"$out/add.rc"
"$zqspool" configure-port QP1 --url http://127.0.0.1:10 >/dev/null 2>"$out/configure.err"
echo $? >"$out/configure.rc"
"$zqspool" delete-port QP1 >/dev/null 2>"$out/delete.err"
echo $? >"$out/delete.rc"
rm -f "$disk/rest" "$disk/last"
umount "$disk"
exit 0
)sh";

TEST(ZqspoolFullDiskTest, ThePortCommandsSayThatTheDiskIsFull)
{
    zq::test::ScopedTempDir dir;
    const zq::test::ProcessResult run = RunOnSmallDisk(dir.path(), "64m", "Full", "page", kPortScript);
    if (zq::test::CouldNotMount(run))
        GTEST_SKIP() << CouldNotMountWhy(dir.path(), run);
    ASSERT_EQ(run.exitCode, 0) << PreambleFailure(dir.path(), run);
    auto result = [&](const std::string& name) { return zq::test::ReadFileBytes(dir.path() / name); };

    for (const char* step : {"add", "configure", "delete"}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(result(std::string(step) + ".rc"), "1\n");
        EXPECT_NE(result(std::string(step) + ".err").find("the disk is full"), std::string::npos)
            << result(std::string(step) + ".err");
    }
}

// The sample installation on a full disk says so in one line of its own,
// and leaves no printer.
constexpr char kSampleScript[] = R"sh(
for left in 0 200; do
  rm -f "$disk/filler"
  avail=$(df --output=avail -B1 "$disk" | tail -n 1)
  fallocate -l $((avail - left * 1024)) "$disk/filler" || exit 12
  ZQ_BUILD_DIR=$build bash "$sample" Other --line page >/dev/null 2>"$out/sample-$left.err"
  echo $? >"$out/sample-$left.rc"
  rm -f "$disk/filler"
  "$zqspool" list >"$out/list-$left.out" 2>&1
done
umount "$disk"
exit 0
)sh";

TEST(ZqspoolFullDiskTest, TheSampleInstallationSaysInOneLineThatTheDiskIsFull)
{
    zq::test::ScopedTempDir dir;
    const zq::test::ProcessResult run = RunOnSmallDisk(dir.path(), "64m", "Full", "page", kSampleScript);
    if (zq::test::CouldNotMount(run))
        GTEST_SKIP() << CouldNotMountWhy(dir.path(), run);
    ASSERT_EQ(run.exitCode, 0) << PreambleFailure(dir.path(), run);
    auto result = [&](const std::string& name) { return zq::test::ReadFileBytes(dir.path() / name); };

    for (const char* left : {"0", "200"}) {
        SCOPED_TRACE(std::string(left) + " KB left");
        const std::string said = result("sample-" + std::string(left) + ".err");
        EXPECT_EQ(result("sample-" + std::string(left) + ".rc"), "1\n");
        EXPECT_EQ(said.rfind("add-sample-printer: the disk is full", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(result("list-" + std::string(left) + ".out").find("Other"), std::string::npos);
    }
}

// The settings store holds a value, then the disk fills to its last byte: a
// print, a value set and a value deleted each fail and say that the disk is
// full, and the store still holds what it held.
constexpr char kStoreAndSpoolScript[] = R"sh(
key='HKLM\SOFTWARE\ORVIX\PRINTER'
"$zqspool" store set "$key" Kept --dword 7 >/dev/null 2>"$out/first.err" || exit 12
dd if=/dev/zero of="$disk/rest" bs=4096 2>/dev/null
dd if=/dev/zero of="$disk/last" bs=1 2>/dev/null
"$zqspool" print Full "$document" >/dev/null 2>"$out/print.err"
echo $? >"$out/print.rc"
"$zqspool" store set "$key" Added --dword 3 >"$out/set.out" 2>"$out/set.err"
echo $? >"$out/set.rc"
"$zqspool" store delete "$key" Kept >"$out/delete.out" 2>"$out/delete.err"
echo $? >"$out/delete.rc"
rm -f "$disk/rest" "$disk/last"
"$zqspool" store get "$key" Kept >"$out/kept.out" 2>&1
"$zqspool" store get "$key" Added >"$out/added.out" 2>&1
umount "$disk"
exit 0
)sh";

TEST(ZqspoolFullDiskTest, PrintAndTheSettingsStoreSayThatTheDiskIsFullAndChangeNothing)
{
    zq::test::ScopedTempDir dir;
    const std::string script = "document='" ZQ_ROOT "/samples/sample-document.txt'\n" +
                               std::string(kStoreAndSpoolScript);
    const zq::test::ProcessResult run = RunOnSmallDisk(dir.path(), "64m", "Full", "page", script);
    if (zq::test::CouldNotMount(run))
        GTEST_SKIP() << CouldNotMountWhy(dir.path(), run);
    ASSERT_EQ(run.exitCode, 0) << PreambleFailure(dir.path(), run);
    auto result = [&](const std::string& name) { return zq::test::ReadFileBytes(dir.path() / name); };

    for (const char* step : {"print", "set", "delete"}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(result(std::string(step) + ".rc"), "1\n");
        EXPECT_NE(result(std::string(step) + ".err").find("the disk is full"), std::string::npos)
            << result(std::string(step) + ".err");
    }
    EXPECT_EQ(result("set.out"), "");
    EXPECT_EQ(result("delete.out"), "");
    EXPECT_EQ(result("kept.out"), "Kept\tREG_DWORD\t7\n");
    EXPECT_EQ(result("added.out").find("Added\t"), std::string::npos) << result("added.out");
}

// A printer on a port of the server port monitor, its server outside the
// small disk; the job is printed with a few MB left, at room levels where
// the rendering, the spool or the monitor's page cache runs out.
constexpr char kMonitorScript[] = R"sh(
export no_proxy=127.0.0.1
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null' EXIT
# The server takes only a store no other user may write in, whatever the umask.
mkdir -p -m 0700 "$out/store"
for try in $(seq 1 20); do
  port=$((20000 + RANDOM % 40000))
  "$zqserver" --listen 127.0.0.1:$port --store "$out/store" >"$out/server.out" 2>&1 &
  server=$!
  while kill -0 $server 2>/dev/null && ! grep -q '^listening on' "$out/server.out"; do sleep 0.05; done
  grep -q '^listening on' "$out/server.out" && break
  server=
done
[ -n "$server" ] || exit 13
"$zqspool" add-monitor Orvix_Quillon --library "$build/lib/libzqcpmon.so" >/dev/null 2>"$out/first.err" || exit 14
"$zqspool" add-port QP1 --monitor Orvix_Quillon --url http://127.0.0.1:$port >/dev/null 2>>"$out/first.err" || exit 15
ZQ_BUILD_DIR=$build bash "$sample" Q --port QP1 --line page >/dev/null 2>>"$out/first.err" || exit 16
for left in 4200000 4300000 4400000; do
  rm -f "$disk/filler"
  avail=$(df --output=avail -B1 "$disk" | tail -n 1)
  fallocate -l $((avail - left)) "$disk/filler" || exit 17
  "$zqspool" print Q "$document" >/dev/null 2>"$out/print-$left.err"
  echo $? >"$out/print-$left.rc"
done
umount "$disk"
exit 0
)sh";

TEST(ZqspoolFullDiskTest, APrintThroughTheMonitorWithAFewMegabytesLeftSaysThatTheDiskIsFull)
{
    zq::test::ScopedTempDir dir;
    const std::string script = "document='" ZQ_ROOT "/samples/sample-document.txt' zqserver='" ZQSERVER_PATH "'\n" +
                               std::string(kMonitorScript);
    const zq::test::ProcessResult run = RunOnSmallDisk(dir.path(), "160m", "Full", "page", script);
    if (zq::test::CouldNotMount(run))
        GTEST_SKIP() << CouldNotMountWhy(dir.path(), run);
    ASSERT_EQ(run.exitCode, 0) << PreambleFailure(dir.path(), run);
    auto result = [&](const std::string& name) { return zq::test::ReadFileBytes(dir.path() / name); };

    for (const char* left : {"4200000", "4300000", "4400000"}) {
        SCOPED_TRACE(left);
        const std::string err = result("print-" + std::string(left) + ".err");
        EXPECT_EQ(result("print-" + std::string(left) + ".rc"), "1\n") << err;
        EXPECT_NE(err.find("the disk is full"), std::string::npos) << err;
    }
}

// A size is named and saved in the
// user paper size dialog (controls of the sample style template: 2922 the
// name, 2923 to 2926 the width and length with their arrows, 2930 Save) on a
// disk without a byte left, then Save is pressed again.
constexpr char kUserPaperScript[] = R"sh(
# The model and the style template compiled while there is room.
"$zqspool" dialog Ink 3860 >/dev/null 2>"$out/first.err" || exit 12
dd if=/dev/zero of="$disk/rest" bs=4096 2>/dev/null
dd if=/dev/zero of="$disk/last" bs=1 2>/dev/null
"$zqspool" dialog Ink 3860 --text 2922=Typed --text 2923=150.0 --spin 2924=up --spin 2924=down \
  --text 2925=200.0 --spin 2926=up --spin 2926=down --click 2930 --click 2930 \
  >"$out/dialog.out" 2>"$out/dialog.err"
echo $? >"$out/dialog.rc"
rm -f "$disk/rest" "$disk/last"
"$zqspool" user-papers Ink >"$out/papers.out" 2>&1
umount "$disk"
exit 0
)sh";

// Save on a full disk says so, and the size it could not store is not shown
// as saved: Save stays to be pressed, and says so again.
TEST(ZqspoolFullDiskTest, TheUserPaperDialogSaysThatTheDiskIsFullAndShowsNothingSaved)
{
    zq::test::ScopedTempDir dir;
    const zq::test::ProcessResult run = RunOnSmallDisk(dir.path(), "64m", "Ink", "ink", kUserPaperScript);
    if (zq::test::CouldNotMount(run))
        GTEST_SKIP() << CouldNotMountWhy(dir.path(), run);
    ASSERT_EQ(run.exitCode, 0) << PreambleFailure(dir.path(), run);
    auto result = [&](const char* name) { return zq::test::ReadFileBytes(dir.path() / name); };

    const std::string message = "message: User Paper Size: The paper size was not saved: the disk is full. Make "
                                "room on the disk and save it again. -> ok\n";
    EXPECT_EQ(result("dialog.rc"), "0\n") << result("dialog.err");
    EXPECT_EQ(result("dialog.out"), message + message + "result: 2\n") << result("dialog.err");
    EXPECT_EQ(result("papers.out"), NoUserPapers("Ink"));
}

// A size is saved in the user paper size dialog while there is room
// (controls as above, 2921 the list, 2931 Delete); once the size is in the
// user data file the run that saved it is ended where it waits, before it
// could put the file back, so the size stays saved. The disk then fills, and
// a second run presses Delete twice on the saved size.
constexpr char kDeleteScript[] = R"sh(
"$zqspool" dialog Ink 3860 >/dev/null 2>"$out/first.err" || exit 12
data="$disk/root/c/ProgramData/ORVIX/ORVIX Universal Driver/ZQUCFB.BIN"
"$zqspool" dialog Ink 3860 --text 2922=Kept --text 2923=150.0 --spin 2924=up --spin 2924=down \
  --text 2925=200.0 --spin 2926=up --spin 2926=down --click 2930 --wait 600000 >/dev/null 2>"$out/save.err" &
saver=$!
while [ ! -s "$data" ] && kill -0 $saver 2>/dev/null; do sleep 0.05; done
kill -KILL $saver 2>/dev/null
wait $saver 2>/dev/null
[ -s "$data" ] || exit 13
dd if=/dev/zero of="$disk/rest" bs=4096 2>/dev/null
dd if=/dev/zero of="$disk/last" bs=1 2>/dev/null
"$zqspool" dialog Ink 3860 --select 2921=1 --answer ok --answer ok --click 2931 --show-text 2922 \
  --select 2921=1 --answer ok --answer ok --click 2931 --show-text 2922 \
  >"$out/dialog.out" 2>"$out/dialog.err"
echo $? >"$out/dialog.rc"
umount "$disk"
exit 0
)sh";

// Delete on a full disk says so, and the size it could not delete from the
// user data stays in the list, selected, for Delete to be pressed again; the
// file is left as the Save wrote it (the run finds nothing else saved in it
// when it puts the user data back).
TEST(ZqspoolFullDiskTest, TheUserPaperDialogSaysThatTheDiskIsFullAndKeepsTheSizeItCouldNotDelete)
{
    zq::test::ScopedTempDir dir;
    const zq::test::ProcessResult run = RunOnSmallDisk(dir.path(), "64m", "Ink", "ink", kDeleteScript);
    if (zq::test::CouldNotMount(run))
        GTEST_SKIP() << CouldNotMountWhy(dir.path(), run);
    ASSERT_EQ(run.exitCode, 0) << PreambleFailure(dir.path(), run);
    auto result = [&](const char* name) { return zq::test::ReadFileBytes(dir.path() / name); };

    const std::string asked = "message: User Paper Size: Delete the size? -> ok\n";
    const std::string full = "message: User Paper Size: The paper size was not deleted: the disk is full. Make room "
                             "on the disk and delete it again. -> ok\n";
    EXPECT_EQ(result("dialog.rc"), "0\n") << result("dialog.err");
    EXPECT_EQ(result("dialog.err"), "");
    EXPECT_EQ(result("dialog.out"), "text 2922: Kept\ntext 2922: Kept\n" + asked + full + asked + full + "result: 2\n");
}

} // namespace
