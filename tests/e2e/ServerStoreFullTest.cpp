// A server whose disk fills while it takes jobs: what it cannot keep whole it
// does not keep at all, the request it could not keep fails, the monitor
// fails the job and print says that the server could not store the job, in
// the server's words; the job stays at the server as given up, beside the
// pages it holds. The server's store is a small disk of its own (a tmpfs in
// a mount namespace of the test's own); where the host allows no such mount
// the test is skipped, saying why. The server's port is one that was free a
// moment before: when another program takes it first, the run is tried again
// on another.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/pngout/DriverLibraryLink.h"
#include "tests/support/OwnMounts.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

constexpr char kPrinter[] = "Store Printer";
constexpr char kPort[] = "QPS";

// Run in a mount namespace of its own. $1 zqspool, $2 zqserver, $3 the
// server's port, $4 the printer, $5 the document, $6 the folder of the
// results (outside the small disk). The server's store is a small disk; the
// server holds each EndPrint until the script lets it go (SIGUSR1). Four
// prints: with room for the job ("roomy"); with room for a page and a half
// ("page"); with room for the whole job until the server holds its end, the
// disk then filled ("end"); with no room at all ("full"). What each print
// said, and a copy of the store, go to the results. A server that cannot
// start (its port was taken) ends the run with 12 at once.
constexpr char kScript[] = R"sh(
set -u
zqspool=$1 zqserver=$2 port=$3 printer=$4 document=$5 out=$6
disk=$out/disk
mkdir -p "$disk"
if ! mount -t tmpfs -o size=16m,mode=0700 tmpfs "$disk" 2>"$out/mount.err"; then exit 77; fi
store=$disk/store
"$zqserver" --listen "127.0.0.1:$port" --store "$store" --delay EndPrint=600 >"$out/server.out" 2>"$out/server.err" &
server=$!
finish() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; cp -a "$store" "$out/store"; umount "$disk"; }
# Waits (two minutes at most) until the server's log holds N requests named R.
logged() {
  for _ in $(seq 1 2400); do
    [ "$(grep -c "\"request\":\"$2\"" "$store/requests.log" 2>/dev/null)" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
for _ in $(seq 1 2400); do
  grep -q '^listening on ' "$out/server.out" && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
grep -q '^listening on ' "$out/server.out" || { finish; exit 12; }
# Prints in the background: the server's end of the job comes when let go.
start_print() {
  "$zqspool" print "$printer" "$document" >"$out/$1.out" 2>"$out/$1.err" &
  printing=$!
}
ended() { wait "$printing"; echo $? >"$out/$1.rc"; }
fill() { fallocate -l "$1" "$disk/filler-$2" || { finish; exit 13; }; }
avail() { df --output=avail -B1 "$disk" | tail -n 1 | tr -d ' '; }

start_print roomy
logged 1 EndPrint || { finish; exit 14; }
kill -USR1 "$server"
ended roomy
# A page and a half of room: the largest page of the first job sets it.
page=$(stat -c %s "$store"/job1/page-*.png | sort -n | tail -n 1)
echo "$page" >"$out/page-size"
fill $(( $(avail) - page - page / 2 )) page
start_print page
ended page
rm -f "$disk"/filler-*
# Room for the job, filled while the server holds its end.
start_print end
logged 2 EndPrint || { finish; exit 15; }
dd if=/dev/zero of="$disk/rest" bs=4096 2>/dev/null
dd if=/dev/zero of="$disk/last" bs=1 2>/dev/null
avail >"$out/avail"
kill -USR1 "$server"
ended end
start_print full
ended full
finish
exit 0
)sh";

class ServerStoreFullTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = RegisterMonitorWithZqspool(ZQ_SPOOL_PATH, root_.path());
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libZQUmrPng64.so");
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libzqrasterengine.so");
        std::ofstream(root_.path() / "c" / "Driver" / "zqdrv.ini") << "[CommonDrvInfo]\nPNGUMRModule=libZQUmrPng64.so\n"
                                                                   << "IMMDModule=libzqrasterengine.so\n";
        // The monitor logs the cause of a failed job.
        ASSERT_EQ(Spool({"reg", "add", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvix_Quillon",
                         "Log", "--dword", "1"})
                      .exitCode,
                  0);
        const auto port = Spool({"add-port", kPort, "--monitor", "Orvix_Quillon", "--url", url_});
        ASSERT_EQ(port.exitCode, 0) << port.err;
        const auto added = Spool({"add-printer", kPrinter, "--driver", "ORVIX Test", "--port", kPort, "--data-file",
                                  "C:\\Driver\\zqdrv.ini"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }

    ProcessResult Spool(const std::vector<std::string>& args) { return RunProgram(ZQ_SPOOL_PATH, args); }
    std::string Result(const std::string& name) const { return ReadFileBytes(results_ / name); }
    fs::path Store() const { return results_ / "store"; }

    // The files of a job at the server, by name, with their bytes.
    std::map<std::string, std::string> JobFiles(const std::string& job) const
    {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Store() / job, ec))
            files[entry.path().filename().string()] = ReadFileBytes(entry.path());
        return files;
    }

    // What print said, first line first: the cause, naming the server.
    std::string FirstLine(const std::string& phase) const
    {
        const std::string said = Result(phase + ".err");
        return said.substr(0, said.find('\n') + 1);
    }

    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root_;
    ScopedTempDir out_;
    // The results of the last run, in out_.
    fs::path results_;
    ScopedTempDir files_;
    std::string url_ = UnusedServerUrl();
};

TEST_F(ServerStoreFullTest, WhatTheServerCannotStoreFailsTheJobInItsWordsAndTheJobIsGivenUp)
{
    const std::string document = (files_.path() / "three.txt").string();
    WriteFileBytes(document, "page 1\fpage 2\fpage 3\n");
    const std::string script = (files_.path() / "store-full.sh").string();
    WriteFileBytes(script, kScript);
    constexpr int kServerDidNotStart = 12;
    constexpr int kTries = 5;
    std::string base;
    ProcessResult run;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        if (attempt > 1) {
            url_ = UnusedServerUrl();
            const auto moved = Spool({"configure-port", kPort, "--url", url_});
            ASSERT_EQ(moved.exitCode, 0) << moved.err;
        }
        base = url_.substr(0, url_.rfind('/'));
        const std::string port = base.substr(base.rfind(':') + 1);
        results_ = out_.path() / ("run-" + std::to_string(attempt));
        ASSERT_TRUE(fs::create_directory(results_));
        run = RunWithOwnMounts(
            {"/bin/bash", script, ZQ_SPOOL_PATH, ZQ_SERVER_PATH, port, kPrinter, document, results_.string()});
        const bool portTaken = run.exitCode == kServerDidNotStart &&
                               Result("server.err").find("Address already in use") != std::string::npos;
        if (!portTaken)
            break;
    }
    if (CouldNotMount(run))
        GTEST_SKIP() << "a small disk cannot be mounted here: " << run.err << Result("mount.err");
    ASSERT_EQ(run.exitCode, 0) << run.err << Result("server.err");

    const std::string prefix = std::string("zqspool: print: ") + kPort + ": the job failed: the server at ";
    const std::string full = ": No space left on device\n";
    EXPECT_EQ(Result("roomy.rc"), "0\n") << Result("roomy.err");
    EXPECT_EQ(Result("roomy.out"),
              std::string("printed 3 page(s) on ") + kPrinter + " through port " + kPort + " (job 1)\n");
    const auto roomy = JobFiles("job1");
    ASSERT_EQ(roomy.count("page-003.png"), 1u);
    EXPECT_EQ(roomy.count("ended"), 1u);
    EXPECT_EQ(roomy.count("given-up"), 0u);

    // Room for page 1 only: page 2 is not kept, not even cut, and the job is
    // given up with page 1 beside it.
    EXPECT_EQ(Result("page.rc"), "1\n");
    EXPECT_EQ(FirstLine("page"), prefix + base +
                                     "/QuillonWeb/upload could not store the job: page 2 of job2 could "
                                     "not be written" +
                                     full)
        << Result("page.err");
    EXPECT_EQ(Result("page.out"), "");
    const auto page = JobFiles("job2");
    EXPECT_EQ(page.size(), 3u) << ::testing::PrintToString(page);
    EXPECT_EQ(page.count("settings.json"), 1u);
    ASSERT_EQ(page.count("page-001.png"), 1u);
    EXPECT_TRUE(page.at("page-001.png") == roomy.at("page-001.png")) << "page 1 is kept whole";
    ASSERT_EQ(page.count("given-up"), 1u);
    EXPECT_EQ(page.at("given-up"), "page 2 of job2 could not be written: No space left on device\n");

    // The disk filled while the server held the job's end: every page is
    // kept, the end is not, and the job is given up. With no byte left, the
    // mark says so by its name alone.
    EXPECT_EQ(Result("avail"), "0\n");
    EXPECT_EQ(Result("end.rc"), "1\n");
    EXPECT_EQ(FirstLine("end"),
              prefix + base + "/QuillonWeb could not store the job: the end of job3 could not be written" + full)
        << Result("end.err");
    const auto end = JobFiles("job3");
    EXPECT_EQ(end.count("page-003.png"), 1u);
    EXPECT_EQ(end.count("ended"), 0u);
    ASSERT_EQ(end.count("given-up"), 1u);
    if (!end.at("given-up").empty()) {
        EXPECT_EQ(end.at("given-up"), "the end of job3 could not be written: No space left on device\n");
    }
    for (const auto& [name, bytes] : end)
        EXPECT_NE(name.front(), '.') << name << " is left of a file that could not be written";

    // No room at all: not even the request log takes the login, and no job is started.
    EXPECT_EQ(Result("full.rc"), "1\n");
    EXPECT_EQ(FirstLine("full"),
              prefix + base + "/QuillonWeb could not store the job: the request log could not be written" + full)
        << Result("full.err");
    EXPECT_FALSE(fs::exists(Store() / "job4"));

    // The request log holds whole lines only, each of them JSON.
    const std::string log = ReadFileBytes(Store() / "requests.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::error_code ec;
        web::json::value::parse(line, ec);
        EXPECT_FALSE(ec) << "line " << count + 1 << ": " << line;
    }
    EXPECT_GT(count, 0);
    // Nothing is left queued.
    EXPECT_EQ(Spool({"jobs", kPrinter}).out, std::string("no jobs on ") + kPrinter + "\n");
}

} // namespace
} // namespace zq::test
