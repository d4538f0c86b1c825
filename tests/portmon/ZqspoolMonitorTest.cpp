// The monitor driven by the spooler front end: registered, ports added and
// configured through Xcv, a job despooled through a port to zqserver.
#include <gtest/gtest.h>

#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

class ZqspoolMonitorTest : public ::testing::Test {
protected:
    ZqspoolMonitorTest()
    {
        const auto registered = RegisterMonitorWithZqspool(ZQ_SPOOL_PATH, root.path());
        EXPECT_EQ(registered.exitCode, 0) << registered.err;
    }

    ProcessResult Spool(std::vector<std::string> args) { return RunProgram(ZQ_SPOOL_PATH, args); }

    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root;
    ServerProcess server;
};

TEST_F(ZqspoolMonitorTest, JobDespooledThroughAConfiguredPort)
{
    ASSERT_EQ(Spool({"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", server.serverUrl(), "--domain", "CORP",
                     "--device-address", "10.1.2.3"})
                  .exitCode,
              0);
    ASSERT_EQ(Spool({"add-printer", "Office", "--driver", "ORVIX Test", "--port", "QP1"}).exitCode, 0);
    const auto job = root.path() / "job.bin";
    const std::string png = FakePng(70000);
    WriteFileBytes(job, RecordStream().OnePageJob(png).bytes());

    const auto sent = Spool({"send-raw", "QP1", job.string(), "--user", "bob", "--machine", "WS7", "--document",
                             "Report", "--chunk", "999"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    const auto requests = server.Requests();
    ASSERT_EQ(server.RequestNames(), (std::vector<std::string>{"Login", "StartPrint", "GetPrintDataCapability",
                                                               "PostData", "EndPrint", "Logout"}));
    EXPECT_EQ(JsonAt(requests[0].body, "Param.UserId"), "bob");
    EXPECT_EQ(JsonAt(requests[0].body, "Param.ClientId"), "\\\\WS7");
    EXPECT_EQ(JsonAt(requests[0].body, "Param.DomainName"), "CORP");
    EXPECT_EQ(JsonAt(requests[1].body, "Param.JobName"), "Report");
    EXPECT_EQ(JsonAt(requests[1].body, "Param.DeviceAddress"), "10.1.2.3");
    EXPECT_EQ(requests[3].bytes, png.size());
}

TEST_F(ZqspoolMonitorTest, RefusedJobAndBadInputExitNonZero)
{
    ASSERT_EQ(Spool({"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()}).exitCode, 0);
    ASSERT_EQ(Spool({"add-printer", "Office", "--driver", "ORVIX Test", "--port", "QP1"}).exitCode, 0);
    const auto job = root.path() / "job.bin";
    WriteFileBytes(job, RecordStream().StartPage().EndPage().bytes());
    const auto refused = Spool({"send-raw", "QP1", job.string()});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("WritePort failed"), std::string::npos) << refused.err;

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()}, "183"},
        {{"add-port", "QP2", "--monitor", "Orvix_Quillon", "--url", "ftp://x"}, "--url"},
        {{"add-port", "QP2", "--monitor", "Orvix_Quillon", "--url", server.serverUrl(), "--device-address", "1.2.3"},
         "--device-address"},
        {{"add-port", "QP2", "--monitor", "Orvix_Quillon", "--url", server.serverUrl(), "--login-mode", "2"},
         "--login-mode"},
        {{"add-port", "QP2", "--monitor", "Nobody", "--url", server.serverUrl()}, "no print monitor"},
        {{"send-raw", "NOPORT", job.string()}, "unknown port"},
        {{"send-raw", "QP1", job.string(), "--chunk", "0"}, "--chunk"},
        {{"delete-port", "NOPORT"}, "unknown port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.message);
        const auto result = Spool(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST_F(ZqspoolMonitorTest, DeletedPortIsGone)
{
    ASSERT_EQ(Spool({"add-port", "QP9", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()}).exitCode, 0);
    ASSERT_EQ(Spool({"delete-port", "qp9"}).exitCode, 0);
    const auto again = Spool({"delete-port", "QP9"});
    EXPECT_NE(again.exitCode, 0);
    const auto query = Spool({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvix_Quillon\\Ports\\QP9"});
    EXPECT_NE(query.exitCode, 0);
    // The name is free again.
    EXPECT_EQ(Spool({"add-port", "QP9", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()}).exitCode, 0);
}

} // namespace
} // namespace zq::test
