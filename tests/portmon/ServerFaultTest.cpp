// Server faults end the job cleanly: cancelled, logged out when a token is
// held, no page uploaded twice, and the port's next job goes through.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/HttpClient.h"
#include "portmon/PortEntry.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

using Names = std::vector<std::string>;
// What a one-page job that succeeds sends, in order. The tests compare the whole list, so an
// extra, missing or repeated request fails them.
const Names kOnePageRequests = {"Login", "StartPrint", "GetPrintDataCapability", "PostData", "EndPrint", "Logout"};

std::size_t CountOf(const Names& names, const std::string& name)
{
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// Runs a job whose first attempt meets the fault, then the same job again.
struct FaultCase {
    // A request, the status it is answered with and, after the slash, how often: "Login=401/1"
    // spoils the first Login and lets the second job's through.
    const char* fault;
    Names firstJob; // requests the faulty job makes
};

class ServerFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Both jobs go through the same monitor and server, so a token, upload address or record left over
// from the failed job would show in the second.
TEST_P(ServerFaultTest, FaultCancelsTheJobAndTheNextJobGoesThrough)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    const FaultCase& c = GetParam();
    ServerProcess server({"--fail", c.fault});
    MonitorHarness monitor(server.serverUrl());
    const std::string stream = RecordStream().OnePageJob(FakePng(4000)).bytes();

    EXPECT_FALSE(monitor.RunJob(stream));
    const Names first = server.RequestNames();
    EXPECT_EQ(first, c.firstJob);
    // A retried upload would be a second PostData, and could print the page twice.
    EXPECT_LE(CountOf(first, "PostData"), 1u);
    EXPECT_EQ(monitor.spooler.commands.front(), static_cast<DWORD>(JOB_CONTROL_CANCEL));

    // Leaves the second job's requests alone in the log for the exact comparison below.
    server.ClearLog();
    EXPECT_TRUE(monitor.RunJob(stream));
    EXPECT_EQ(server.RequestNames(), kOnePageRequests);
}

// The faults follow the order of a job's requests, so each list ends at the faulted request plus
// Logout. The Login row has no Logout: a refused login gives no token to log out with.
INSTANTIATE_TEST_SUITE_P(
    EveryRequest, ServerFaultTest,
    ::testing::Values(
        FaultCase{"Login=401/1", {"Login"}}, FaultCase{"StartPrint=500/1", {"Login", "StartPrint", "Logout"}},
        FaultCase{"GetPrintDataCapability=404/1", {"Login", "StartPrint", "GetPrintDataCapability", "Logout"}},
        FaultCase{"PostData=413/1", {"Login", "StartPrint", "GetPrintDataCapability", "PostData", "Logout"}},
        FaultCase{"PostData=500/1", {"Login", "StartPrint", "GetPrintDataCapability", "PostData", "Logout"}},
        FaultCase{"EndPrint=503/1",
                  {"Login", "StartPrint", "GetPrintDataCapability", "PostData", "EndPrint", "Logout"}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        // GoogleTest takes only letters, digits and underscores in these names, and they must
        // differ: "Login=401/1" becomes "Login_401_1", and the two PostData rows differ by their
        // status.
        std::string name = info.param.fault;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(ServerTimeoutTest, SlowServerTimesOutAndCancels)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    // The first StartPrint is answered long after the short time-out; the
    // next job has the whole default time-out for each request.
    portmon::SetRequestTimeout(std::chrono::milliseconds(2000));
    // The "/1" holds back the first StartPrint alone, so the second job meets a server that
    // answers at once.
    ServerProcess server({"--delay", "StartPrint=600/1"});
    MonitorHarness monitor(server.serverUrl());
    const std::string stream = RecordStream().OnePageJob(FakePng(1000)).bytes();
    EXPECT_FALSE(monitor.RunJob(stream));
    EXPECT_NE(monitor.LogText().find("StartPrint() incomplete."), std::string::npos);
    // The time-out belongs to the process, not to the monitor object: left at 2000 ms it would
    // also govern the tests that run after this one.
    portmon::SetRequestTimeout(portmon::kDefaultRequestTimeout);
    EXPECT_EQ(portmon::RequestTimeout(), std::chrono::milliseconds(60000));
    server.ClearLog();
    EXPECT_TRUE(monitor.RunJob(stream));
    EXPECT_EQ(server.RequestNames(), kOnePageRequests);
}

// A program that loads the monitor is given a shorter time-out through the
// environment; only a number that shortens it counts.
TEST(ServerTimeoutTest, TheEnvironmentShortensTheTimeOutOnly)
{
    struct Case {
        const char* text;
        long long ms;
    };
    // 2500 is below the default and is taken. 60000 is the default itself and 60001 would lengthen
    // it; 0 and -5 are no usable time, and "12s" and " 7" are not numbers from end to end, so
    // these fall back to 60000.
    const Case cases[] = {{"2500", 2500}, {"60000", 60000}, {"60001", 60000}, {"0", 60000},
                          {"-5", 60000},  {"12s", 60000},   {" 7", 60000},    {"", 60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedEnv timeout(portmon::kRequestTimeoutVariable, c.text);
        // A negative value drops the one set in-process, so the next read goes to the environment.
        // Without it the 900 from the row before would still be in force.
        portmon::SetRequestTimeout(std::chrono::milliseconds(-1));
        EXPECT_EQ(portmon::RequestTimeout(), std::chrono::milliseconds(c.ms));
        // Set in-process, the time-out is the test's own.
        portmon::SetRequestTimeout(std::chrono::milliseconds(900));
        EXPECT_EQ(portmon::RequestTimeout(), std::chrono::milliseconds(900));
    }
    // Takes back the last row's 900 ms, which would otherwise cut short the requests of later
    // tests.
    portmon::SetRequestTimeout(std::chrono::milliseconds(-1));
}

TEST(ServerDropTest, DroppedConnectionFailsTheLogin)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    DroppingServer dropping;
    MonitorHarness monitor(dropping.url());
    EXPECT_FALSE(monitor.RunJob(RecordStream().OnePageJob(FakePng(100)).bytes()));
    // One connection means that the login was not tried again, and that no logout followed it
    // without a token.
    EXPECT_EQ(dropping.connections(), 1);
    EXPECT_NE(monitor.LogText().find("Login() incomplete."), std::string::npos);
    EXPECT_EQ(monitor.spooler.commands.front(), static_cast<DWORD>(JOB_CONTROL_CANCEL));
}

TEST(ServerDropTest, DroppedUploadCancelsAfterLogout)
{
    // The upload address points at a server that drops the connection.
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    DroppingServer dropping;
    ServerProcess server;
    MonitorHarness monitor(server.serverUrl());
    const std::string stream = RecordStream().OnePageJob(FakePng(100)).bytes();
    // Point the job at the dropping server once StartPrint has answered: the
    // server's UploadUri is used as returned, so the fault is in PostData.
    ASSERT_TRUE(monitor.StartDoc());
    DWORD written = 0;
    // The StartJob record alone: 16 bytes of header and 2048 of payload. Once it is written
    // StartPrint has been answered and no page has begun, the one moment when the upload address
    // can be swapped.
    ASSERT_TRUE(monitor.Write(stream.substr(0, 2064), &written));
    // The port handle is the monitor's own port structure, so the test can overwrite the address
    // that StartPrint's answer put there. Set any earlier, it would be overwritten by that answer.
    static_cast<LCMINIPORT*>(monitor.port)->uploadUri = Utf8ToWide(dropping.url() + "/upload");
    std::size_t offset = written;
    BOOL ok = TRUE;
    // A write may take fewer bytes than it is offered, so the offset moves by what was taken. The
    // loop ends at the first refused write or at the end of the stream; the check below tells
    // which.
    while (offset < stream.size() && (ok = monitor.Write(stream.substr(offset), &written)))
        offset += written;
    EXPECT_FALSE(ok);
    monitor.EndDoc();
    // The upload went to the other server, so PostData is missing from this list and shows as the
    // one dropped connection instead.
    EXPECT_EQ(server.RequestNames(), (Names{"Login", "StartPrint", "GetPrintDataCapability", "Logout"}));
    EXPECT_EQ(dropping.connections(), 1);
    EXPECT_NE(monitor.LogText().find("PostData() failed."), std::string::npos);
}

struct LimitCase {
    const char* name;
    std::vector<std::string> limits;
    std::vector<std::size_t> pages;
    // Pages that reach the server before the limit stops the job.
    std::size_t uploaded;
    const char* message;
};

class UploadLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(UploadLimitTest, PageOverALimitIsReportedAndCancelled)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    const LimitCase& c = GetParam();
    ServerProcess server(c.limits);
    MonitorHarness monitor(server.serverUrl());
    RecordStream stream;
    stream.StartJob();
    for (std::size_t size : c.pages)
        stream.StartPage().Png(FakePng(size)).EndPage();
    stream.EndJob();
    EXPECT_FALSE(monitor.RunJob(stream.bytes(), 1 << 20));
    const Names names = server.RequestNames();
    EXPECT_EQ(CountOf(names, "PostData"), c.uploaded);
    // The server is told once, however many pages the job still had.
    EXPECT_EQ(CountOf(names, "SendErrorLog"), 1u);
    EXPECT_EQ(names.back(), "Logout");
    const auto requests = server.Requests();
    const auto report = std::find_if(requests.begin(), requests.end(),
                                     [](const LoggedRequest& r) { return r.request == "SendErrorLog"; });
    // Fatal, because report is dereferenced below.
    ASSERT_NE(report, requests.end());
    EXPECT_EQ(JsonAt(report->body, "Param.MessageId"), "r_UploadOverCapabilityBody");
    const std::string login = requests[1].query; // StartPrint's "token=<t>"
    // The report goes out under the same token as the job it speaks of, so it has to precede the
    // Logout.
    EXPECT_EQ(report->query, login + "&jobid=job1");
    EXPECT_NE(monitor.LogText().find(c.message), std::string::npos);
    // No cache file is left behind once the job has ended.
    for (const auto& entry : std::filesystem::directory_iterator(monitor.dataFolder))
        EXPECT_NE(entry.path().extension(), ".tmp");
}

// A limit of 0 pages allows none rather than any number. 1048576 bytes are exactly 1 MiB and pass;
// 2097152 are 2 MiB and do not. For the total, each page of 1500000 is under 2 MiB, two make
// 3000000 (2.86 MiB, under 3), and the third brings 4500000 (4.29 MiB), so two are uploaded.
INSTANTIATE_TEST_SUITE_P(
    Limits, UploadLimitTest,
    ::testing::Values(LimitCase{"pages", {"--pages", "2"}, {100, 100, 100}, 2, "Invalid range (Pages)."},
                      LimitCase{"nopages", {"--pages", "0"}, {100}, 0, "Invalid range (Pages)."},
                      LimitCase{"pagesize", {"--page-size", "1"}, {1048576, 2097152}, 1, "Invalid range (Page-size)."},
                      LimitCase{"totalsize",
                                {"--page-size", "2", "--total-size", "3"},
                                {1500000, 1500000, 1500000},
                                2,
                                "Invalid range (Total-size)."}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zq::test
