// A full disk named as such: a print that runs out of room says the disk is
// full, and `list` still answers from a machine whose disk has no byte left.
// The disk is a small tmpfs mounted in a mount namespace of the test's own
// (unshare); where the host allows no such mount the test is skipped, saying
// why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Runs in the namespace: $1 zqspool, $2 the sample printer script, $3 the
// build tree, $4 the folder of the results (outside the small disk). Exit 77
// when the disk cannot be mounted.
constexpr char kScript[] = R"sh(
set -u
zqspool=$1 sample=$2 build=$3 out=$4
disk=$out/disk
mkdir -p "$disk"
if ! mount -t tmpfs -o size=160m,mode=0700 tmpfs "$disk" 2>"$out/mount.err"; then exit 77; fi
export ZQ_SYSTEM_ROOT=$disk/root
"$zqspool" init >/dev/null || exit 10
ZQ_BUILD_DIR=$build bash "$sample" Full --line page >/dev/null 2>"$out/install.err" || exit 11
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
    const fs::path script = dir.path() / "full-disk.sh";
    zq::test::WriteFileBytes(script, kScript);
    const std::vector<std::string> args = {"/bin/bash",       script.string(),
                                           ZQSPOOL_PATH,      ZQ_ROOT "/scripts/add-sample-printer.sh",
                                           ZQ_TEST_BUILD_DIR, dir.path().string()};
    // As root a mount namespace is enough; elsewhere a user namespace gives
    // the right to mount in it, where the host allows one.
    zq::test::ProcessResult run = zq::test::RunProgram("/usr/bin/unshare", [&] {
        std::vector<std::string> all = {"-m"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }());
    if (run.exitCode != 0 && run.exitCode != 77 && run.exitCode < 10) {
        std::vector<std::string> all = {"-Urm"};
        all.insert(all.end(), args.begin(), args.end());
        run = zq::test::RunProgram("/usr/bin/unshare", all);
    }
    if (run.exitCode == 77 || (run.exitCode != 0 && run.exitCode < 10))
        GTEST_SKIP() << "a small disk cannot be mounted here: " << run.err
                     << zq::test::ReadFileBytes(dir.path() / "mount.err");
    ASSERT_EQ(run.exitCode, 0) << run.err << zq::test::ReadFileBytes(dir.path() / "install.err");
    auto result = [&](const char* name) { return zq::test::ReadFileBytes(dir.path() / name); };

    EXPECT_EQ(result("print.rc"), "1\n");
    EXPECT_NE(result("print.err").find("the disk is full"), std::string::npos) << result("print.err");
    EXPECT_EQ(result("avail"), "0\n");
    EXPECT_EQ(result("list.rc"), "0\n") << result("list.err");
    EXPECT_NE(result("list.out").find("Full"), std::string::npos) << result("list.out") << result("list.err");
    EXPECT_EQ(result("add.rc"), "1\n");
    EXPECT_NE(result("add.err").find("the disk is full"), std::string::npos) << result("add.err");
}

} // namespace
