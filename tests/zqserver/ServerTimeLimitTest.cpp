// Time limits of the server's requests, with short limits set in-process.
#include <gtest/gtest.h>

#include <thread>

#include "tests/zqserver/ServerTestSupport.h"
#include "tools/zqserver/PrintServer.h"

namespace zq::server {
namespace {

using namespace std::chrono_literals;

class ServerTimeLimitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerOptions options;
        options.store = store.path().string();
        options.headTimeout = 300ms;
        options.bodyTimeout = 300ms;
        server = test::OpenServerOnFreePort(options, port);
        ASSERT_TRUE(server);
    }

    test::ScopedTempDir store;
    std::unique_ptr<PrintServer> server;
    int port = 0;
};

TEST_F(ServerTimeLimitTest, ConnectionMissingATimeLimitIsClosed)
{
    struct Case {
        const char* name;
        std::string sent;
    } cases[] = {
        {"nothing sent", ""},
        {"head never completed", "POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Le"},
        {"body never completed", "POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"Param\""},
    };
    for (const auto& c : cases) {
        test::RawConnection client(port);
        ASSERT_TRUE(client.Send(c.sent)) << c.name;
        const auto start = std::chrono::steady_clock::now();
        const auto answer = client.ReadUntilClosed(3s);
        EXPECT_TRUE(answer.has_value()) << c.name << ": still open";
        EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms) << c.name;
    }
}

TEST_F(ServerTimeLimitTest, SlowButSteadyRequestWithinItsLimitsIsServed)
{
    test::RawConnection client(port);
    const std::string body = R"({"Param":{"UserId":"carol"}})";
    const std::string head = "POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    ASSERT_TRUE(client.Send(head.substr(0, 10)));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(client.Send(head.substr(10)));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(client.Send(body));
    const auto answer = client.ReadUntilClosed(3s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->rfind("HTTP/1.1 200", 0), 0u) << *answer;
}

TEST_F(ServerTimeLimitTest, CloseEndsPendingAnswersAtOnce)
{
    test::RawConnection stalled(port);
    ASSERT_TRUE(stalled.Send("POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Length: 10\r\n\r\n"));
    const auto start = std::chrono::steady_clock::now();
    server->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(stalled.ReadUntilClosed(1s).has_value());
}

} // namespace
} // namespace zq::server
